"""numpy structured dtypes of the position and training records (numpy is imported on first use)."""

import numpy as np

__all__ = ["dtype_getattr"]

PackedSfen: np.dtype[np.void]
"""A 32-byte PackedSfen position: field sfen (uint8[32])."""
PackedSfenValue: np.dtype[np.void]
"""A 40-byte training record: sfen, score, move, game_ply, game_result, padding."""
HuffmanCodedPos: np.dtype[np.void]
"""A 32-byte HuffmanCodedPos position: field hcp (uint8[32])."""
HuffmanCodedPosAndEval: np.dtype[np.void]
"""A 38-byte HCPE training record: hcp, eval, bestMove16, gameResult, dummy."""

def dtype_getattr(name: str) -> np.dtype[np.void]:
    """Builds the dtype of that name, importing numpy."""

"""A short game with zelkor: play moves, list legal moves, read the position."""

from zelkor import Board, Move, Square

board = Board()
print(f"{len(board.legal_moves())} legal moves from the start, the first: {board.legal_moves()[:5]}")

for usi in ["7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"]:
    played = board.push_usi(usi)
    print(f"played {played!r:<18} piece after the move: {played.piece_after_move}")

print("position:", board.to_sfen())
print("white in check:", board.is_in_check(), "| hands:", board.hand(board.turn), "| key:", hex(board.zobrist_hash()))
print("piece on 4e:", board.piece_on(Square.from_usi("4e")))
print("legal replies:", len(board.legal_moves()), "| is 2b3c legal?", board.is_legal_move(Move.from_usi("2b3c")))

undone = board.pop()
print(f"took back {undone}, back to: {board.to_sfen()}")

# One training record per position: HCPE bytes (or straight into a numpy
# array of zelkor.numpy.HuffmanCodedPosAndEval, when numpy is installed).
from zelkor import GameResult, compact_move_label  # noqa: E402

best = board.legal_moves()[0]
record = board.to_hcpe(best_move=best, score=120, game_result=GameResult.BLACK_WIN)
print(f"HCPE record of {len(record)} bytes: {record[:8].hex()}... | policy class of {best}:",
      compact_move_label(best, board.turn))
restored = Board()
restored.set_hcp(board.to_hcp(), game_ply=board.game_ply)
print("restored from its 32 position bytes:", restored.to_sfen() == board.to_sfen())

"""Shogi positions, rules, move generation, game records, training data and opening books."""

import os
from collections.abc import Iterable, MutableSequence, Sequence
from typing import Any, ClassVar, TypeAlias, final, overload

import numpy as np

from . import numpy as dtype

__all__ = [
    "Color",
    "PieceType",
    "Piece",
    "Square",
    "Bitboard",
    "Hand",
    "MoveType",
    "RepetitionState",
    "Svg",
    "ValidationIssue",
    "ValidationReport",
    "PositionState",
    "Board",
    "Move",
    "AperyMove",
    "Move32",
    "AperyMove32",
    "GameResult",
    "GameResultInfo",
    "TimeControl",
    "MoveEngineInfo",
    "MoveRecord",
    "SpecialMoveRecord",
    "GameRecordMetadata",
    "GameRecord",
    "BookKey",
    "BookMove",
    "BookEntry",
    "MemoryBook",
    "StaticBook",
    "BookBuilder",
    "MOVE_LABEL_COUNT",
    "COMPACT_MOVE_LABEL_COUNT",
    "MOVE_LABEL_TO_COMPACT",
    "COMPACT_TO_MOVE_LABEL",
    "book_key_from_position",
    "book_key_after",
    "book_builder_from_game_record",
    "parse_usi_position",
    "normalize_usi_position",
    "to_move",
    "read_pack",
    "read_pack_file",
    "write_pack",
    "write_pack_file",
    "move_label",
    "compact_move_label",
    "move_label_to_compact",
    "compact_move_label_to_move_label",
    "is_structurally_valid_move_label",
    "dtype",
]

_Path: TypeAlias = str | os.PathLike[str]
"""A file path: a str or a path-like object giving a str."""
_MoveArg: TypeAlias = "Move | Move32 | int | str"
"""A move in any form: a Move, a Move32 (its low 16 bits), a raw value 0..65535, or USI text."""
_ResultArg: TypeAlias = "GameResult | int | str"
"""A game result: a GameResult, its integer code, or its member name in any case."""
_ByteData: TypeAlias = bytes | bytearray | memoryview | Sequence[int]
"""Bytes, or any sequence of ints 0..255."""
_PositionBytes: TypeAlias = bytes | bytearray | memoryview | Sequence[int] | np.ndarray[Any, Any] | np.void
"""32 position bytes: bytes, a uint8 array, or a structured array or record with the position field."""
_OutBuffer: TypeAlias = bytearray | memoryview | MutableSequence[int] | np.ndarray[Any, Any] | np.void
"""Where an encoder writes: a writable sequence of the record's length, or a structured array (its first record) or record with the record's fields."""
_ExtraValue: TypeAlias = str | int | float | bool
"""The value of an engine extra."""

@final
class Color:
    """The side: black (sente, moves first) or white (gote)."""

    BLACK: ClassVar[Color]
    WHITE: ClassVar[Color]
    def __new__(cls, value: int | None) -> Color:
        """The color with code 0 (black) or 1 (white); None gives black."""
    @classmethod
    def from_usi(cls, usi: str) -> Color:
        """Reads "b"/"black" or "w"/"white" in any case."""
    def flip(self) -> Color:
        """The opposite color."""
    def is_black(self) -> bool:
        """Whether this is black."""
    def is_white(self) -> bool:
        """Whether this is white."""
    @property
    def value(self) -> int:
        """The code: 0 for black, 1 for white."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another Color or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class PieceType:
    """A kind of piece without its owner, promoted kinds included (codes 0..15)."""

    NO_PIECE_TYPE: ClassVar[PieceType]
    PAWN: ClassVar[PieceType]
    LANCE: ClassVar[PieceType]
    KNIGHT: ClassVar[PieceType]
    SILVER: ClassVar[PieceType]
    BISHOP: ClassVar[PieceType]
    ROOK: ClassVar[PieceType]
    GOLD: ClassVar[PieceType]
    KING: ClassVar[PieceType]
    PRO_PAWN: ClassVar[PieceType]
    PRO_LANCE: ClassVar[PieceType]
    PRO_KNIGHT: ClassVar[PieceType]
    PRO_SILVER: ClassVar[PieceType]
    HORSE: ClassVar[PieceType]
    DRAGON: ClassVar[PieceType]
    GOLD_LIKE: ClassVar[PieceType]
    def __new__(cls, value: int | None) -> PieceType:
        """The piece type with code 0..15; None gives NO_PIECE_TYPE."""
    @classmethod
    def from_usi(cls, usi: str) -> PieceType:
        """Reads the upper-case USI letters: "P" .. "K", "+P" .. "+R"."""
    def to_usi(self) -> str:
        """The USI letters ("+R"), "?" for NO_PIECE_TYPE and GOLD_LIKE."""
    def is_promotable(self) -> bool:
        """Whether the type can promote (pawn to rook)."""
    def is_promoted(self) -> bool:
        """Whether the type is a promoted one (code 9 or above)."""
    def promote(self) -> PieceType:
        """The promoted type, or the same type when it cannot promote."""
    def demote(self) -> PieceType:
        """The unpromoted type of a promoted piece, else the same type."""
    @property
    def value(self) -> int:
        """The code, 0..15."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another PieceType or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Piece:
    """A piece of one side: color << 4 | piece type; 0 is the empty square."""

    def __new__(cls, value: int | None) -> Piece:
        """The piece with that code (1..15 black, 17..31 white, 0 empty); None gives empty."""
    @classmethod
    def from_color_type(cls, color: Color, piece_type: PieceType) -> Piece:
        """The piece of that color and type."""
    @classmethod
    def from_usi(cls, usi: str) -> Piece:
        """Reads USI letters: upper case black ("P", "+R"), lower case white; " " is empty."""
    def is_promoted(self) -> bool:
        """Whether the piece is a promoted one."""
    def promote(self) -> Piece:
        """The promoted piece, or the same piece when it cannot promote."""
    def unpromoted_piece(self) -> Piece:
        """The piece before promotion, same color; kings and unpromoted pieces unchanged."""
    def base_piece_type(self) -> PieceType:
        """The unpromoted piece type (GOLD for GOLD_LIKE, KING for a king)."""
    @property
    def color(self) -> Color:
        """The owner (black for the empty piece)."""
    @property
    def piece_type(self) -> PieceType:
        """The piece type."""
    @property
    def value(self) -> int:
        """The code."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another Piece or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Square:
    """A board square, file-major: 0 is 1a, 8 is 1i, 80 is 9i; 81 is NONE."""

    NONE: ClassVar[Square]
    def __new__(cls, value: int | None) -> Square:
        """The square with code 0..81; None gives NONE."""
    @classmethod
    def from_usi(cls, usi: str) -> Square:
        """Reads USI text such as "7g", or "NONE"."""
    @classmethod
    def from_index(cls, idx: int) -> Square:
        """The board square with index 0..80."""
    def to_usi(self) -> str:
        """The USI text ("7g"), "NONE" for the none square."""
    def is_valid(self) -> bool:
        """Whether the code is a board square or NONE."""
    def is_none(self) -> bool:
        """Whether this is the none square."""
    def mirror_file(self) -> Square:
        """The square mirrored across the centre file (7g to 3g)."""
    def flip_side(self) -> Square:
        """The square seen from the other side (board turned 180 degrees)."""
    @property
    def file(self) -> int:
        """File index 0..8 (0 is USI file 1); -1 for NONE."""
    @property
    def rank(self) -> int:
        """Rank index 0..8 (0 is rank a); -1 for NONE."""
    @property
    def value(self) -> int:
        """The code."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another Square or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Bitboard:
    """A set of board squares (81 bits in two 64-bit words)."""

    EMPTY: ClassVar[Bitboard]
    ALL: ClassVar[Bitboard]
    def __new__(cls) -> Bitboard:
        """The empty set."""
    @classmethod
    def from_parts(cls, low: int, high: int) -> Bitboard:
        """The set from its two words (squares 0..62 and 63..80); bits off the board are dropped."""
    @classmethod
    def from_square(cls, square: Square) -> Bitboard:
        """The set of one square."""
    def is_empty(self) -> bool:
        """Whether no square is set."""
    def count(self) -> int:
        """The number of squares in the set."""
    def test(self, square: Square) -> bool:
        """Whether the square is in the set."""
    def set(self, square: Square) -> None:
        """Adds the square."""
    def clear(self, square: Square) -> None:
        """Removes the square."""
    def pop_lsb(self) -> Square | None:
        """Removes and returns the lowest square; None when the set is empty."""
    def flip_side(self) -> Bitboard:
        """The set seen from the other side (each square s becomes 80 - s)."""
    def mirror_file(self) -> Bitboard:
        """The set mirrored across the centre file."""
    @property
    def parts(self) -> tuple[int, int]:
        """The two words (low, high)."""
    @property
    def packed(self) -> int:
        """The 81-bit integer whose bit s is square s."""
    def __int__(self) -> int:
        """The packed 81-bit integer (the packed property)."""

@final
class Hand:
    """The pieces one side holds in hand, packed in a 32-bit word."""

    ZERO: ClassVar[Hand]
    def __new__(cls) -> Hand:
        """The empty hand."""
    def count(self, piece_type: PieceType) -> int:
        """How many pieces of that type (pawn to gold) the hand holds."""
    def add(self, piece_type: PieceType, amount: int | None) -> None:
        """Adds amount pieces of that type (None adds one)."""
    def sub(self, piece_type: PieceType, amount: int | None) -> None:
        """Removes amount pieces of that type (None removes one); counts are not checked."""
    def is_empty(self) -> bool:
        """Whether the hand holds nothing."""
    @property
    def value(self) -> int:
        """The packed word."""
    def __int__(self) -> int:
        """The packed word."""

@final
class MoveType:
    """How a move is made: a normal board move, a promotion or a drop."""

    NORMAL: ClassVar[MoveType]
    PROMOTION: ClassVar[MoveType]
    DROP: ClassVar[MoveType]
    def __new__(cls) -> MoveType:
        """NORMAL."""
    def is_normal(self) -> bool:
        """Whether this is NORMAL."""
    def is_promotion(self) -> bool:
        """Whether this is PROMOTION."""
    def is_drop(self) -> bool:
        """Whether this is DROP."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another MoveType; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class RepetitionState:
    """The repetition verdict of a position."""

    NONE: ClassVar[RepetitionState]
    WIN: ClassVar[RepetitionState]
    LOSE: ClassVar[RepetitionState]
    DRAW: ClassVar[RepetitionState]
    SUPERIOR: ClassVar[RepetitionState]
    INFERIOR: ClassVar[RepetitionState]
    def __new__(cls) -> RepetitionState:
        """NONE."""
    def to_usi(self) -> str:
        """The text: "rep_none", "rep_win", "rep_lose", "rep_draw", "rep_sup", "rep_inf"."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another RepetitionState; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Svg:
    """An SVG picture of a position; notebooks display it (made by Board.to_svg)."""

    def _repr_svg_(self) -> str:
        """The SVG document."""

@final
class ValidationIssue:
    """One structural fault of a position (made by validate_all)."""

    @property
    def kind(self) -> str:
        """NO_KING, TWO_KINGS, DOUBLE_PAWN, INVALID_HAND_COUNT or INVALID_PLACEMENT."""
    @property
    def message(self) -> str:
        """The fault in words."""
    @property
    def color(self) -> Color | None:
        """The side at fault, for the king and pawn faults."""
    @property
    def file_usi(self) -> str | None:
        """The USI file digit of a double pawn."""
    @property
    def square(self) -> Square | None:
        """The square of a piece that can never move."""
    @property
    def piece_type(self) -> PieceType | None:
        """The piece type of a misplaced piece or of an impossible hand count."""
    @property
    def count(self) -> int | None:
        """The impossible hand count."""
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, value: object, /) -> bool:
        """Equal when the contents are; another type compares unequal."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class ValidationReport:
    """Every structural fault of a position, in a fixed order (made by validate_all)."""

    @property
    def issues(self) -> list[ValidationIssue]:
        """The faults, in report order."""
    def is_valid(self) -> bool:
        """Whether there is no fault."""
    def __len__(self) -> int:
        """The number of faults."""
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, value: object, /) -> bool:
        """Equal when the contents are; another type compares unequal."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class PositionState:
    """An editable snapshot of a position: board, hands, side to move, ply."""

    def __new__(cls, sfen: str | None = None) -> PositionState:
        """The position read from SFEN; None gives an empty board, black to move, ply 1."""
    @classmethod
    def from_sfen(cls, sfen: str) -> PositionState:
        """The position read from SFEN."""
    def to_sfen(self, include_ply: bool = True) -> str:
        """The SFEN text, with or without the move number."""
    def piece_on(self, square: Square) -> Piece:
        """The piece on a board square."""
    def set_piece(self, square: Square, piece: Piece) -> None:
        """Puts a piece (or the empty piece) on a board square, unchecked."""
    def hand(self, color: Color) -> Hand:
        """That side's hand."""
    def set_hand(self, color: Color, hand: Hand) -> None:
        """Replaces that side's hand."""
    def validate(self) -> None:
        """Raises ValueError on the first structural fault of the position."""
    def is_valid(self) -> bool:
        """Whether validate finds no fault."""
    def validate_all(self) -> ValidationReport:
        """Every structural fault of the position."""
    def copy(self) -> PositionState:
        """An independent copy."""
    def __copy__(self) -> PositionState:
        """An independent copy (copy.copy)."""
    side_to_move: Color
    """The side to move."""
    ply: int
    """The move number, 0..65535."""
    @property
    def board(self) -> list[Piece]:
        """The 81 squares' pieces, in square order (index 0 is 1a)."""
    @property
    def hands(self) -> tuple[Hand, Hand]:
        """Black's and white's hands."""
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, value: object, /) -> bool:
        """Equal when the contents are; another type compares unequal."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Board:
    """A position with its history: play and undo moves, ask about the rules, encode it."""

    def __new__(cls, sfen: str | None = None) -> Board:
        """The position read from SFEN; None gives the standard initial position."""
    def reset(self) -> None:
        """Back to the standard initial position, history discarded."""
    def set_sfen(self, sfen: str) -> None:
        """Loads a position from SFEN, history discarded."""
    def set_position_state(self, state: PositionState) -> None:
        """Loads a PositionState, history discarded."""
    def set_usi_position(self, position: str) -> None:
        """Loads a USI position command ("startpos moves 7g7f ..."), moves played as history."""
    def copy(self) -> Board:
        """An independent copy, history included (undo works on it)."""
    def __copy__(self) -> Board:
        """An independent copy (copy.copy)."""
    def to_sfen(self) -> str:
        """The SFEN text with the move number."""
    def to_position_state(self) -> PositionState:
        """An editable snapshot of the position."""
    @overload
    def to_packed_sfen(self, out: None = None) -> bytes:
        """The 32-byte PackedSfen of the position, or written into out."""
    @overload
    def to_packed_sfen(self, out: _OutBuffer) -> None: ...
    def set_packed_sfen(self, psfen: _PositionBytes) -> None:
        """Loads a position from its 32-byte PackedSfen, move number 1."""
    @overload
    def to_hcp(self, out: None = None) -> bytes:
        """The 32-byte HuffmanCodedPos of the position, or written into out."""
    @overload
    def to_hcp(self, out: _OutBuffer) -> None: ...
    def set_hcp(self, hcp: _PositionBytes, game_ply: int = 1) -> None:
        """Loads a position from its 32-byte HuffmanCodedPos, with that move number."""
    @overload
    def to_psv(
        self,
        mv: _MoveArg | None = None,
        score: int = 0,
        game_result: _ResultArg | None = None,
        game_ply: int | None = None,
        out: None = None,
    ) -> bytes:
        """The 40-byte PackedSfenValue training record of the position, or written into out."""
    @overload
    def to_psv(
        self,
        mv: _MoveArg | None = None,
        score: int = 0,
        game_result: _ResultArg | None = None,
        game_ply: int | None = None,
        *,
        out: _OutBuffer,
    ) -> None: ...
    @overload
    def to_hcpe(
        self,
        best_move: AperyMove | AperyMove32 | _MoveArg | None = None,
        score: int = 0,
        game_result: _ResultArg | None = None,
        out: None = None,
    ) -> bytes:
        """The 38-byte HCPE training record of the position, or written into out; game_result is required."""
    @overload
    def to_hcpe(
        self,
        best_move: AperyMove | AperyMove32 | _MoveArg | None = None,
        score: int = 0,
        game_result: _ResultArg | None = None,
        *,
        out: _OutBuffer,
    ) -> None: ...
    def zobrist_hash(self) -> int:
        """The 64-bit hash key of the position."""
    def move32_from_move(self, mv: Move) -> Move32:
        """Completes a move with the piece it leaves on its destination in this position."""
    def move_from_csa(self, csa: str) -> Move32:
        """Reads a CSA move token ("+7776FU" or "7776FU") in this position."""
    def apery_move32_from_move(self, mv: Move) -> AperyMove32:
        """The move in the 32-bit Apery encoding, with the moving and captured piece types."""
    def apery_move32_from_move32(self, mv: Move32) -> AperyMove32:
        """The move in the 32-bit Apery encoding, with the moving and captured piece types."""
    def apply_move(self, move: Move) -> None:
        """Plays a legal move."""
    def push_move(self, move: Move) -> Move32:
        """Plays a legal move and returns it completed."""
    def apply_move32(self, move: Move32) -> None:
        """Plays a legal move."""
    def push_move32(self, move: Move32) -> Move32:
        """Plays a legal move and returns it."""
    def apply_usi(self, usi: str) -> None:
        """Plays a legal move given as USI text."""
    def push_usi(self, usi: str) -> Move32:
        """Plays a legal move given as USI text and returns it completed."""
    def apply_csa(self, csa: str) -> None:
        """Plays a legal move given as a CSA token."""
    def undo_move(self, move: Move) -> None:
        """Takes back the last move, which must be this one."""
    def undo_move32(self, move: Move32) -> None:
        """Takes back the last move, which must be this one."""
    def pop(self) -> Move32 | None:
        """Takes back the last move and returns it; None at the start of the history."""
    def last_move(self) -> Move32 | None:
        """The move that led to this position; None at the start of the history."""
    def piece_on(self, square: Square) -> Piece:
        """The piece on a square (the empty piece for an empty square or NONE)."""
    def is_square_empty(self, square: Square) -> bool:
        """Whether the square is empty (True for NONE)."""
    def hand(self, color: Color) -> Hand:
        """A copy of that side's hand."""
    def king_square(self, color: Color) -> Square:
        """That side's king square; NONE without a king."""
    def pieces(self) -> Bitboard:
        """The occupied squares."""
    def empties(self) -> Bitboard:
        """The empty squares."""
    def pieces_by_type(self, piece_type: PieceType) -> Bitboard:
        """The squares of pieces of that type, both sides."""
    def pieces_by_color(self, color: Color) -> Bitboard:
        """The squares of that side's pieces."""
    def pieces_for(self, piece_type: PieceType, color: Color) -> Bitboard:
        """The squares of that side's pieces of that type."""
    def golds(self) -> Bitboard:
        """The squares of the pieces that move like a gold, both sides."""
    def bishop_horse(self) -> Bitboard:
        """The squares of bishops and horses, both sides."""
    def rook_dragon(self) -> Bitboard:
        """The squares of rooks and dragons, both sides."""
    def attackers_to(self, square: Square, occupied: Bitboard) -> Bitboard:
        """The pieces of both sides attacking a square, under the given occupancy."""
    def attackers_to_color(self, color: Color, square: Square, occupied: Bitboard) -> Bitboard:
        """That side's pieces attacking a square, under the given occupancy."""
    def attackers_to_color_current(self, color: Color, square: Square) -> Bitboard:
        """That side's pieces attacking a square, under the current occupancy."""
    def is_attacked_by(self, square: Square, by_color: Color) -> bool:
        """Whether that side attacks the square."""
    def attacks_by(self, color: Color, piece_type: PieceType) -> Bitboard:
        """The squares attacked by that side's pieces of that type."""
    def is_legal_move(self, move: Move) -> bool:
        """Whether the move is legal here."""
    def is_legal_move32(self, move: Move32) -> bool:
        """Whether the move is legal here."""
    def legal_moves(self) -> list[Move]:
        """The legal moves, in generation order."""
    def legal_moves_full(self) -> list[Move32]:
        """The legal moves, completed, in generation order."""
    def pseudo_legal_moves(self) -> list[Move]:
        """The moves that follow the piece rules, before the king-safety check."""
    def pseudo_legal_moves_full(self) -> list[Move32]:
        """The moves that follow the piece rules, completed, before the king-safety check."""
    def is_in_check(self) -> bool:
        """Whether the side to move is in check."""
    def is_mated(self) -> bool:
        """Whether the side to move has no legal move."""
    def to_svg(self, last_move: Move | Move32 | None = None, scale: float = 1.0) -> Svg:
        """An SVG picture of the position, the last move's squares highlighted when given."""
    def _repr_svg_(self) -> str:
        """The SVG picture of the position, for notebooks."""
    def validate(self) -> None:
        """Raises ValueError on the first structural fault (a missing king is allowed)."""
    def is_valid(self) -> bool:
        """Whether validate finds no fault."""
    def validate_all(self) -> ValidationReport:
        """Every structural fault of the position, a missing king included."""
    def can_declare_win(self) -> bool:
        """Whether the side to move may declare a win under the entering-king rule in force."""
    def set_entering_king_rule(self, rule: int) -> None:
        """Chooses the entering-king rule (0..6; 0, the default, allows no declaration)."""
    def repetition_state(self) -> RepetitionState:
        """The repetition verdict of the position."""
    def is_repetition(self, threshold: int = 3) -> bool:
        """Whether the position has occurred at least threshold times."""
    def to_bod(self) -> str:
        """A KIF board diagram of the position, with the last move when there is one."""
    def to_csa(self) -> str:
        """The position as CSA position lines."""
    @property
    def turn(self) -> Color:
        """The side to move."""
    @property
    def game_ply(self) -> int:
        """The move number."""
    @property
    def entering_king_rule(self) -> int:
        """The entering-king rule in force (0..6)."""

@final
class Move:
    """A move in 16 bits: destination, origin or dropped type, drop and promotion flags."""

    MOVE_NONE: ClassVar[Move]
    MOVE_NULL: ClassVar[Move]
    MOVE_RESIGN: ClassVar[Move]
    MOVE_WIN: ClassVar[Move]
    MOVE_END: ClassVar[Move]
    def __new__(cls, value: int) -> Move:
        """The move with that 16-bit value, unchecked."""
    @classmethod
    def from_usi(cls, usi: str) -> Move:
        """Reads USI move text ("7g7f", "2b3c+", "P*5e", "resign", ...)."""
    def to_usi(self) -> str:
        """The USI text."""
    def is_drop(self) -> bool:
        """Whether the drop flag is set."""
    def is_promotion(self) -> bool:
        """Whether the promotion flag is set."""
    def is_normal(self) -> bool:
        """Whether the value is a well-formed board move or drop (not a special value)."""
    def to_apery(self) -> AperyMove:
        """The move in the 16-bit Apery encoding."""
    @property
    def to_sq(self) -> Square:
        """The destination."""
    @property
    def from_sq(self) -> Square:
        """The origin (for a drop, the square whose code is the dropped type)."""
    @property
    def dropped_piece_type(self) -> PieceType | None:
        """The dropped piece type; None for a board move."""
    @property
    def move_type(self) -> MoveType:
        """NORMAL, PROMOTION or DROP."""
    @property
    def value(self) -> int:
        """The 16-bit value."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another Move or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class AperyMove:
    """A move in Apery's 16-bit encoding."""

    def __new__(cls, value: int) -> AperyMove:
        """The move with that 16-bit value, unchecked."""
    @classmethod
    def from_usi(cls, usi: str) -> AperyMove:
        """Reads USI move text."""
    def to_usi(self) -> str:
        """The USI text."""
    def to_move(self) -> Move:
        """The move in the library's 16-bit encoding."""
    def is_drop(self) -> bool:
        """Whether the move is a drop."""
    def is_promotion(self) -> bool:
        """Whether the move promotes."""
    def is_normal(self) -> bool:
        """Whether the value is a well-formed board move or drop."""
    @property
    def to_sq(self) -> Square:
        """The destination."""
    @property
    def from_sq(self) -> Square:
        """The origin; NONE for a drop."""
    @property
    def dropped_piece_type(self) -> PieceType | None:
        """The dropped piece type; None for a board move."""
    @property
    def move_type(self) -> MoveType:
        """NORMAL, PROMOTION or DROP."""
    @property
    def value(self) -> int:
        """The 16-bit value."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another AperyMove or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class Move32:
    """A 16-bit Move plus the piece standing on its destination after it."""

    MOVE_NONE: ClassVar[Move32]
    MOVE_NULL: ClassVar[Move32]
    MOVE_RESIGN: ClassVar[Move32]
    MOVE_WIN: ClassVar[Move32]
    MOVE_END: ClassVar[Move32]
    def __new__(cls, value: int) -> Move32:
        """The move with that 32-bit value, unchecked."""
    @classmethod
    def from_usi(cls, usi: str) -> Move32:
        """Reads a USI board move or drop; the piece field stays 0 (no position is consulted)."""
    def to_usi(self) -> str:
        """The USI text."""
    def is_drop(self) -> bool:
        """Whether the drop flag is set."""
    def is_promotion(self) -> bool:
        """Whether the promotion flag is set."""
    def is_normal(self) -> bool:
        """Whether the low 16 bits are a well-formed board move or drop."""
    def to_move(self) -> Move:
        """The 16-bit move."""
    def to_csa(self) -> str | None:
        """The CSA token without its sign ("7776FU"); None when the move has none."""
    def to_apery(self, board: Board) -> AperyMove32:
        """The move in the 32-bit Apery encoding, piece types read from the board."""
    def to_ki2(self, board: Board) -> str | None:
        """The move in Japanese notation as it reads in the board's position (「▲７六歩」); None when it cannot be written."""
    @property
    def to_sq(self) -> Square:
        """The destination."""
    @property
    def from_sq(self) -> Square:
        """The origin (for a drop, the square whose code is the dropped type)."""
    @property
    def dropped_piece_type(self) -> PieceType | None:
        """The dropped piece type; None for a board move."""
    @property
    def move_type(self) -> MoveType:
        """NORMAL, PROMOTION or DROP."""
    @property
    def piece_after_move(self) -> Piece:
        """The piece on the destination after the move."""
    @property
    def value(self) -> int:
        """The 32-bit value."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another Move32 or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class AperyMove32:
    """A move in Apery's 32-bit encoding, with the moving and captured piece types."""

    def __new__(cls, value: int) -> AperyMove32:
        """The move with that 32-bit value, unchecked."""
    def to_usi(self) -> str:
        """The USI text."""
    def to_move(self) -> Move:
        """The move in the library's 16-bit encoding."""
    def is_drop(self) -> bool:
        """Whether the move is a drop."""
    def is_promotion(self) -> bool:
        """Whether the move promotes."""
    def is_normal(self) -> bool:
        """Whether the low 16 bits are a well-formed board move or drop."""
    def to_apery_move(self) -> AperyMove:
        """The 16-bit Apery move."""
    def to_move32(self, board: Board) -> Move32:
        """The move completed in the board's position."""
    def is_capture(self) -> bool:
        """Whether the move captures."""
    @property
    def to_sq(self) -> Square:
        """The destination."""
    @property
    def from_sq(self) -> Square:
        """The origin; NONE for a drop."""
    @property
    def dropped_piece_type(self) -> PieceType | None:
        """The dropped piece type; None for a board move."""
    @property
    def move_type(self) -> MoveType:
        """NORMAL, PROMOTION or DROP."""
    @property
    def value(self) -> int:
        """The 32-bit value."""
    @property
    def piece_type_before(self) -> PieceType:
        """The type of the moving piece before the move (NO_PIECE_TYPE for a drop)."""
    @property
    def captured_piece_type(self) -> PieceType:
        """The type of the captured piece (NO_PIECE_TYPE when none)."""
    @property
    def piece_type_after(self) -> PieceType:
        """The type of the piece on the destination after the move."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another AperyMove32 or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class GameResult:
    """How a game ended: who won and how, a draw, or no result."""

    BLACK_WIN: ClassVar[GameResult]
    WHITE_WIN: ClassVar[GameResult]
    DRAW_BY_REPETITION: ClassVar[GameResult]
    ERROR: ClassVar[GameResult]
    BLACK_WIN_BY_DECLARATION: ClassVar[GameResult]
    WHITE_WIN_BY_DECLARATION: ClassVar[GameResult]
    DRAW_BY_MAX_PLIES: ClassVar[GameResult]
    INVALID: ClassVar[GameResult]
    BLACK_WIN_BY_FORFEIT: ClassVar[GameResult]
    WHITE_WIN_BY_FORFEIT: ClassVar[GameResult]
    DRAW_BY_IMPASSE: ClassVar[GameResult]
    BLACK_WIN_BY_TRY_RULE: ClassVar[GameResult]
    WHITE_WIN_BY_TRY_RULE: ClassVar[GameResult]
    BLACK_WIN_BY_ILLEGAL_MOVE: ClassVar[GameResult]
    WHITE_WIN_BY_ILLEGAL_MOVE: ClassVar[GameResult]
    PAUSED: ClassVar[GameResult]
    BLACK_WIN_BY_TIMEOUT: ClassVar[GameResult]
    WHITE_WIN_BY_TIMEOUT: ClassVar[GameResult]
    __members__: ClassVar[dict[str, GameResult]]
    def __new__(cls, value: int) -> GameResult:
        """The result with that code."""
    @classmethod
    def from_str(cls, name: str) -> GameResult:
        """The result with that member name, in any case."""
    def is_black_win(self) -> bool:
        """Whether black won."""
    def is_white_win(self) -> bool:
        """Whether white won."""
    def is_win(self) -> bool:
        """Whether either side won."""
    def is_draw(self) -> bool:
        """Whether the game was drawn."""
    def is_win_by_declaration(self) -> bool:
        """Whether a side won by declaring."""
    @property
    def value(self) -> int:
        """The code."""
    @property
    def name(self) -> str:
        """The member name ("BLACK_WIN")."""
    def __int__(self) -> int:
        """The stored number (the value property)."""
    def __hash__(self) -> int:
        """The stored number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another GameResult or to a plain int; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class GameResultInfo:
    """How a record's main line ends (made by GameRecord.result_info)."""

    @property
    def result(self) -> GameResult:
        """The result of the main line's terminal; INVALID without one."""
    @property
    def ply_count(self) -> int:
        """The number of moves on the main line."""
    @property
    def reason(self) -> str | None:
        """The terminal's text as it stood in the source."""
    @property
    def end_time_ms(self) -> int | None:
        """The time spent on the terminal, in milliseconds."""
    @property
    def end_comment(self) -> str | None:
        """The terminal's comment."""

@final
class TimeControl:
    """Thinking time: base time, byoyomi and increment, in seconds."""

    def __new__(cls, base_seconds: int, byoyomi_seconds: int, increment_seconds: int) -> TimeControl:
        """The time control with those three times."""
    def to_spec(self) -> str:
        """The text form "base+byoyomi+increment" ("600+30+0")."""
    @classmethod
    def from_spec(cls, spec: str) -> TimeControl:
        """Reads the text form "base+byoyomi+increment"."""
    @classmethod
    def normalize_spec(cls, spec: str) -> str:
        """The canonical text of a "base+byoyomi+increment" text."""
    @property
    def base_seconds(self) -> int:
        """The main thinking time."""
    @property
    def byoyomi_seconds(self) -> int:
        """The time per move once the main time is used."""
    @property
    def increment_seconds(self) -> int:
        """The time added per move."""

@final
class MoveEngineInfo:
    """An engine's evaluation and search figures attached to a move."""

    def __new__(
        cls,
        eval: int | None = None,
        depth: int | None = None,
        nodes: int | None = None,
        seldepth: int | None = None,
        wall_time_ms: int | None = None,
        latency_delta_ms: int | None = None,
        extras: dict[str, _ExtraValue] | None = None,
    ) -> MoveEngineInfo:
        """Engine information; eval is saturated to -32768..32767."""
    def set_extra(self, key: str, value: _ExtraValue) -> None:
        """Stores one extra value."""
    def remove_extra(self, key: str) -> _ExtraValue | None:
        """Removes an extra value and returns it; None when absent."""
    def clear_extras(self) -> None:
        """Removes every extra value."""
    eval: int | None
    """The evaluation; beyond ±32000 it is a mate score."""
    depth: int | None
    """The search depth."""
    nodes: int | None
    """The number of nodes searched."""
    seldepth: int | None
    """The selective search depth."""
    wall_time_ms: int | None
    """The integer extra "wall_time_ms" (or "arena.wall_time_ms")."""
    latency_delta_ms: int | None
    """The integer extra "latency_delta_ms" (or "arena.latency_delta_ms")."""
    @property
    def extras(self) -> dict[str, _ExtraValue]:
        """A copy of the further engine data; assigning a dict replaces it all."""
    @extras.setter
    def extras(self, value: dict[str, _ExtraValue]) -> None: ...

@final
class MoveRecord:
    """One move of a record with its time, comment and engine information."""

    def __new__(
        cls,
        move: _MoveArg,
        *,
        time_ms: int | None = None,
        comment: str | None = None,
        engine_info: MoveEngineInfo | dict[str, Any] | None = None,
    ) -> MoveRecord:
        """A record move (a board move or drop, never a special value)."""
    @property
    def move(self) -> Move:
        """The move."""
    time_ms: int | None
    """The time spent on the move, in milliseconds."""
    comment: str | None
    """The comment (lines separated by "\\n")."""
    engine_info: MoveEngineInfo | None
    """A copy of the engine information."""

@final
class SpecialMoveRecord:
    """What ends a line: resignation, repetition, time-out, ..., with its result."""

    def __new__(
        cls,
        kind: str,
        result: _ResultArg,
        unknown_name: str | None = None,
        comment: str | None = None,
        time_ms: int | None = None,
        raw: str | None = None,
    ) -> SpecialMoveRecord:
        """A terminal of that kind ("RESIGN", "REPETITION_DRAW", ..., any case) and result."""
    @property
    def kind(self) -> str:
        """The kind name; "UNKNOWN" for a kind outside the known list."""
    @property
    def unknown_name(self) -> str | None:
        """The name of an UNKNOWN kind."""
    @property
    def result(self) -> GameResult:
        """The result it implies."""
    comment: str | None
    """The comment."""
    time_ms: int | None
    """The time spent, in milliseconds."""
    raw: str | None
    """The terminal's text as it stood in the source."""

@final
class GameRecordMetadata:
    """A record's header: event, players, dates, time controls and free attributes."""

    def __new__(
        cls,
        event: str | None = None,
        site: str | None = None,
        black_player: str | None = None,
        white_player: str | None = None,
        game_name: str | None = None,
        game_type: str | None = None,
        time_control: TimeControl | None = None,
        black_time_control: TimeControl | None = None,
        white_time_control: TimeControl | None = None,
        max_moves: int | None = None,
        impasse_rule: str | None = None,
        start_date: str | None = None,
        end_date: str | None = None,
        updated_date: str | None = None,
        comment: str | None = None,
        attributes: dict[str, str] | None = None,
    ) -> GameRecordMetadata:
        """A header with those fields."""
    def set_attribute(self, key: str, value: str) -> None:
        """Sets a free attribute."""
    def remove_attribute(self, key: str) -> str | None:
        """Removes a free attribute and returns its value; None when absent."""
    def clear_attributes(self) -> None:
        """Removes every free attribute."""
    event: str | None
    """The event."""
    site: str | None
    """The place."""
    black_player: str | None
    """Black's player."""
    white_player: str | None
    """White's player."""
    game_name: str | None
    """The game's name."""
    game_type: str | None
    """The kind of game."""
    time_control: TimeControl | None
    """The time control of both sides."""
    black_time_control: TimeControl | None
    """Black's time control."""
    white_time_control: TimeControl | None
    """White's time control."""
    max_moves: int | None
    """The move limit."""
    impasse_rule: str | None
    """The impasse rule."""
    start_date: str | None
    """When the game started."""
    end_date: str | None
    """When the game ended."""
    updated_date: str | None
    """When the record was last changed."""
    comment: str | None
    """The record-level comment."""
    @property
    def attributes(self) -> dict[str, str]:
        """A copy of the header entries without a field of their own; assigning replaces them all."""
    @attributes.setter
    def attributes(self, value: dict[str, str]) -> None: ...

@final
class GameRecord:
    """One game: start position, moves with variations, terminal, result and header."""

    def __new__(
        cls,
        init_position_sfen: str,
        moves: Sequence[MoveRecord] | None = None,
        metadata: GameRecordMetadata | None = None,
        terminal: SpecialMoveRecord | None = None,
    ) -> GameRecord:
        """A record of that main line; the moves are not checked."""
    @classmethod
    def from_main_line(
        cls,
        init_position_sfen: str,
        moves: Sequence[MoveRecord],
        terminal: SpecialMoveRecord | None = None,
        metadata: GameRecordMetadata | None = None,
    ) -> GameRecord:
        """A record of that main line; the moves are not checked."""
    def set_metadata_attribute(self, key: str, value: str) -> None:
        """Sets a free header attribute."""
    def remove_metadata_attribute(self, key: str) -> str | None:
        """Removes a free header attribute and returns its value; None when absent."""
    def clear_metadata_attributes(self) -> None:
        """Removes every free header attribute; the named fields stay."""
    def extend_main_line(self, moves: Sequence[MoveRecord]) -> list[int]:
        """Appends moves at the end of the main line; returns their node ids."""
    def set_main_terminal(self, terminal: SpecialMoveRecord) -> int:
        """Ends the main line with a terminal (replacing one already there); returns its node id."""
    def root_node_id(self) -> int:
        """The root's node id."""
    def main_line_ids(self) -> list[int]:
        """The node ids of the main line's moves."""
    def node_parent(self, node_id: int) -> int | None:
        """A node's parent; None for the root."""
    def node_move(self, node_id: int) -> MoveRecord | None:
        """A copy of a move node's move; None for the root and terminals."""
    def node_terminal(self, node_id: int) -> SpecialMoveRecord | None:
        """A copy of a terminal node's terminal; None for the root and moves."""
    def children(self, node_id: int) -> list[int]:
        """A node's children: the main continuation first, then the alternatives."""
    def to_dict(self) -> dict[str, Any]:
        """The record as plain data (start, main line, header, result; no variations)."""
    @classmethod
    def from_dict(cls, data: dict[str, Any], *, strict: bool = False) -> GameRecord:
        """Rebuilds a record from its plain data, checking every move; strict rejects unknown keys."""
    def update_metadata(self, patch: GameRecordMetadata | dict[str, Any], *, strict: bool = False) -> None:
        """Replaces the header, or changes the fields a dict names (None clears one)."""
    @classmethod
    def from_pack(cls, data: _ByteData) -> GameRecord:
        """Reads the one game of a pack stream."""
    def to_pack(self) -> bytes:
        """The main line as a pack game."""
    def to_sbinpack(self, stem_score: int = 0, include_main: bool = True, include_variations: bool = False) -> bytes:
        """The lines chosen as sbinpack chains."""
    @classmethod
    def from_sbinpack(cls, data: _ByteData) -> GameRecord:
        """Reads one sbinpack chain."""
    def to_psv(self, *, include_main: bool = True, include_variations: bool = False) -> list[bytes]:
        """One 40-byte PackedSfenValue training entry per move of the lines chosen."""
    @classmethod
    def from_kif_str(cls, text: str) -> GameRecord:
        """Reads KIF text."""
    @classmethod
    def from_kif_file(cls, path: _Path, encoding: str | None = None) -> GameRecord:
        """Reads a KIF file (None: UTF-8 for a .kifu name, else Shift_JIS)."""
    def to_kif(self) -> str:
        """The record as KIF text."""
    def write_kif(self, path: _Path, encoding: str | None = None) -> None:
        """Writes the record as a KIF file (None: UTF-8 for a .kifu name, else Shift_JIS)."""
    @classmethod
    def from_ki2_str(cls, text: str) -> GameRecord:
        """Reads KI2 text."""
    @classmethod
    def from_ki2_file(cls, path: _Path, encoding: str | None = "shift_jis") -> GameRecord:
        """Reads a KI2 file."""
    def to_ki2(self) -> str:
        """The record as KI2 text."""
    def write_ki2(self, path: _Path, encoding: str | None = "shift_jis") -> None:
        """Writes the record as a KI2 file."""
    @classmethod
    def from_csa_str(cls, text: str) -> GameRecord:
        """Reads CSA text."""
    @classmethod
    def from_csa_file(cls, path: _Path, encoding: str | None = "shift_jis") -> GameRecord:
        """Reads a CSA file."""
    def to_csa(self) -> str:
        """The record as CSA text (main line)."""
    def write_csa(self, path: _Path, encoding: str | None = "shift_jis") -> None:
        """Writes the record as a CSA file."""
    @classmethod
    def from_jkf_str(cls, text: str) -> GameRecord:
        """Reads JKF (JSON) text."""
    @classmethod
    def from_jkf_file(cls, path: _Path, encoding: str | None = "utf-8") -> GameRecord:
        """Reads a JKF file."""
    def to_jkf(self) -> str:
        """The record as compact JKF (JSON) text."""
    def write_jkf(self, path: _Path, encoding: str | None = "utf-8") -> None:
        """Writes the record as a JKF file."""
    @property
    def init_position_sfen(self) -> str:
        """The start position as SFEN."""
    @property
    def moves(self) -> list[MoveRecord]:
        """Copies of the main line's moves."""
    @property
    def move_count(self) -> int:
        """The number of moves on the main line."""
    @property
    def result(self) -> GameResult:
        """The main line's result; INVALID without a terminal."""
    @property
    def result_info(self) -> GameResultInfo:
        """How the main line ends."""
    @property
    def end_time_ms(self) -> int | None:
        """The time spent on the main line's terminal, in milliseconds."""
    @property
    def end_comment(self) -> str | None:
        """The comment of the main line's terminal."""
    @property
    def game_name(self) -> str | None:
        """The header's game name."""
    @property
    def game_type(self) -> str | None:
        """The header's kind of game."""
    @property
    def updated_date(self) -> str | None:
        """The header's update date."""
    @property
    def black_time_control(self) -> TimeControl | None:
        """Black's time control."""
    @property
    def white_time_control(self) -> TimeControl | None:
        """White's time control."""
    metadata: GameRecordMetadata
    """A copy of the header; assigning replaces it."""
    @property
    def main_terminal(self) -> SpecialMoveRecord | None:
        """A copy of the main line's terminal; assigning sets it (it cannot be cleared)."""
    @main_terminal.setter
    def main_terminal(self, terminal: SpecialMoveRecord) -> None: ...

@final
class BookKey:
    """The key of a position in an opening book, from its hash."""

    @property
    def low(self) -> int:
        """The 64-bit position key."""
    @property
    def high(self) -> int:
        """The upper 64 bits (0 for every key the library makes)."""
    def __int__(self) -> int:
        """low + high * 2**64."""
    def __hash__(self) -> int:
        """The low half as a signed 64-bit number."""
    def __eq__(self, value: object, /) -> bool:
        """Equal by value to another BookKey; another type raises TypeError."""
    def __ne__(self, value: object, /) -> bool:
        """The negation of ==."""

@final
class BookMove:
    """A candidate move of a book with its score and search depth."""

    def __new__(cls, mv: Move, score: int, depth: int) -> BookMove:
        """A book move (score -32768..32767, depth 0..65535)."""
    @property
    def mv(self) -> Move:
        """The move."""
    @property
    def score(self) -> int:
        """The score."""
    @property
    def depth(self) -> int:
        """The search depth."""

@final
class BookEntry:
    """A book position's moves (made by MemoryBook.get and StaticBook.get)."""

    @property
    def key(self) -> BookKey:
        """The position's key."""
    @property
    def moves(self) -> list[BookMove]:
        """The moves, in stored order."""
    def __len__(self) -> int:
        """The number of moves."""

@final
class MemoryBook:
    """A growable opening book in memory."""

    def __new__(cls) -> MemoryBook:
        """An empty book."""
    def insert_move(self, key: BookKey, book_move: BookMove) -> None:
        """Appends a move under a key (duplicates are kept)."""
    def get(self, key: BookKey) -> BookEntry | None:
        """The key's moves; None when the key is absent."""
    def contains(self, key: BookKey) -> bool:
        """Whether the key has moves."""
    def __len__(self) -> int:
        """The number of positions."""

@final
class StaticBook:
    """A compact sorted opening book, with a byte and file form."""

    @classmethod
    def from_bytes(cls, data: _ByteData) -> StaticBook:
        """Reads a book from its bytes."""
    @classmethod
    def from_memory_book(cls, book: MemoryBook) -> StaticBook:
        """The sorted form of a memory book."""
    @classmethod
    def from_file(cls, path: str) -> StaticBook:
        """Reads a book file."""
    def to_bytes(self) -> bytes:
        """The book's bytes."""
    def write_file(self, path: str) -> None:
        """Writes the book to a file."""
    def get(self, key: BookKey) -> BookEntry | None:
        """The key's moves; None when the key is absent."""
    def contains(self, key: BookKey) -> bool:
        """Whether the key has moves."""
    def __len__(self) -> int:
        """The number of positions."""

@final
class BookBuilder:
    """Collects book moves from insertions and game records."""

    def __new__(cls) -> BookBuilder:
        """An empty builder."""
    def insert(self, key: BookKey, mv: Move, score: int, depth: int) -> None:
        """Adds a move under a key."""
    def insert_for_position(self, board: Board, mv: Move, score: int, depth: int) -> None:
        """Adds a move under the key of the board's position."""
    def extend_from_game_record(self, record: GameRecord, default_score: int = 0, default_depth: int = 0) -> None:
        """Adds every move of a record, variations included, scored by its engine information or the defaults."""
    def into_memory(self) -> MemoryBook:
        """Hands out everything collected as a MemoryBook and starts empty again."""
    def build_static(self) -> StaticBook:
        """Hands out everything collected as a StaticBook (best moves first) and starts empty again."""

MOVE_LABEL_COUNT: int
"""The number of policy labels: 27 planes of 81 squares (2187)."""
COMPACT_MOVE_LABEL_COUNT: int
"""The number of labels that can describe a real move (1496)."""
MOVE_LABEL_TO_COMPACT: list[int | None]
"""The compact label of each label; None where a label can describe no move."""
COMPACT_TO_MOVE_LABEL: list[int]
"""The label of each compact label."""

def book_key_from_position(board: Board) -> BookKey:
    """The book key of the board's position."""

def book_key_after(board: Board, mv: Move) -> BookKey:
    """The book key of the position after a move, without playing it."""

def book_builder_from_game_record(record: GameRecord, default_score: int = 0, default_depth: int = 0) -> MemoryBook:
    """A book of every move of a record, variations included."""

def parse_usi_position(position: str) -> Board:
    """A board from a USI position command ("startpos moves 7g7f ...")."""

def normalize_usi_position(position: str) -> str:
    """The final position of a USI position command: "startpos" or its SFEN."""

def to_move(move: Move | Move32 | int) -> Move:
    """The 16-bit move of a Move, a Move32 or an int."""

def read_pack(data: _ByteData) -> list[GameRecord]:
    """Reads every game of a pack stream."""

def read_pack_file(path: _Path) -> list[GameRecord]:
    """Reads every game of a pack file."""

def write_pack(records: Iterable[GameRecord]) -> bytes:
    """The games as a pack stream."""

def write_pack_file(path: _Path, records: Iterable[GameRecord]) -> None:
    """Writes the games to a pack file."""

def move_label(move: _MoveArg, turn: Color) -> int:
    """The policy label of a move (0..2186), seen from the mover's side."""

def compact_move_label(move: _MoveArg, turn: Color) -> int | None:
    """The compact policy label of a move (0..1495); None when it has none."""

def move_label_to_compact(label: int) -> int | None:
    """The compact label of a label; None when the label can describe no move."""

def compact_move_label_to_move_label(label: int) -> int:
    """The label of a compact label."""

def is_structurally_valid_move_label(label: int) -> bool:
    """Whether some piece could make the move a label describes."""

"""Every entry point, called thousands of times on its success and its error
paths, gives back all it takes: Python objects and the core's own memory.

A child interpreter runs the calls with every allocation going through malloc
(PYTHONMALLOC=malloc), so the heap in use that malloc reports counts Python
objects and C++ allocations alike, to the byte; resident memory would only
move in whole pages. A new class or function gets its rows here: each row's
id starts with the name of what it calls."""

import copy
import ctypes
import gc
import json
import operator
import os
import pickle
import subprocess
import sys
import tempfile

import pytest

import zelkor
from zelkor import (AperyMove, AperyMove32, Bitboard, Board, Color, GameRecord, GameRecordMetadata, GameResult, Hand,
                    Move, Move32, MoveEngineInfo, MoveRecord, MoveType, Piece, PieceType, PositionState,
                    RepetitionState, SpecialMoveRecord, Square, TimeControl)

np = pytest.importorskip("numpy")

# Both bishops in hand after 7g7f 3c3d 8h2b+ 3a2b: black to move.
EXCHANGE = "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5"
INVALID = "k8/9/9/9/9/9/9/P8/P7K b 19P 1"
BOARD = Board(EXCHANGE)  # queried only
PLAY = Board()  # each row that plays on it takes its moves back
LOAD = Board()  # rows that load a whole position
INVALID_STATE = PositionState.from_sfen(INVALID)
STATE = BOARD.to_position_state()
HCP = BOARD.to_hcp()
PSFEN = BOARD.to_packed_sfen()
HCP_ROWS = np.frombuffer(HCP * 2, np.uint8).reshape(2, 32)
HCPE = np.zeros(2, zelkor.numpy.HuffmanCodedPosAndEval)
PSV = np.zeros(2, zelkor.numpy.PackedSfenValue)
M = Move.from_usi("2g2f")  # legal both from the start and in EXCHANGE
M32 = Board().move32_from_move(M)
SQ = Square.from_usi("5e")
BB = Bitboard.from_parts(0x1234, 0x567)
HAND = Hand()
HAND.add(PieceType.PAWN, 3)
ISSUE = Board(INVALID).validate_all().issues[0]
BOOK_KEY = zelkor.book_key_from_position(BOARD)
BOOK_MOVE = zelkor.BookMove(M, -5, 3)
BOOK_FOLDER = tempfile.TemporaryDirectory()
BOOK_FILE = os.path.join(BOOK_FOLDER.name, "book.bin")

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
NOTE = "a note long enough to live on the heap: 角換わり"
INFO = MoveEngineInfo(eval=-120, depth=20, nodes=10**6, seldepth=30, extras={"pv": NOTE, "hashfull": 0.5, "ok": True})
META = GameRecordMetadata(event=NOTE, black_player=NOTE, time_control=TimeControl(600, 30, 0), max_moves=256,
                          attributes={"手合割": "平手", "key with a long name": NOTE})
END = SpecialMoveRecord("unknown", "BLACK_WIN", unknown_name=NOTE, comment=NOTE, time_ms=5, raw=NOTE)
LINE = [MoveRecord("7g7f", time_ms=1500, comment=NOTE, engine_info=INFO), MoveRecord("3c3d", engine_info={"eval": 5})]
RECORD = GameRecord(STARTPOS, LINE, META, END)  # queried only
EDITED = GameRecord(STARTPOS, LINE, META, END)  # each row that changes it leaves it as it was
RECORD_DICT = RECORD.to_dict()
EVALUATED = GameRecord(STARTPOS, [MoveRecord("7g7f", engine_info={"eval": 5}), MoveRecord("3c3d", engine_info=INFO)],
                       terminal=SpecialMoveRecord("resign", "BLACK_WIN"))
PACKED = EVALUATED.to_pack()
SBINPACKED = EVALUATED.to_sbinpack()
FILES = zelkor._zelkor._testing
TEXT_FOLDER = tempfile.TemporaryDirectory()  # removed at exit
TEXT_FILE = os.path.join(TEXT_FOLDER.name, "record.kif")
CSA_TEXT = RECORD.to_csa()
JKF_TEXT = RECORD.to_jkf()
ILLEGAL = GameRecord(STARTPOS, [MoveRecord("7g7e")])
PACK_FILE = os.path.join(TEXT_FOLDER.name, "games.pack")
KIF_TEXT = RECORD.to_kif()
KI2_TEXT = RECORD.to_ki2()
BAD_KIF_FILE = os.path.join(TEXT_FOLDER.name, "bad.kif")
with open(BAD_KIF_FILE, "w", encoding="utf-8") as bad:
    bad.write(KIF_TEXT + "読み筋\n")


def fails(error, fn, *args, **kwargs):
    """A call that must raise `error`; one that stops failing breaks the run."""
    def call():
        try:
            fn(*args, **kwargs)
        except error:
            return
        raise AssertionError(f"{fn.__qualname__}{args} raised no {error.__name__}")
    return call


def memory_book():
    book = zelkor.MemoryBook()
    book.insert_move(BOOK_KEY, BOOK_MOVE)
    book.insert_move(zelkor.book_key_after(BOARD, M), BOOK_MOVE)
    book.insert_move(BOOK_KEY, BOOK_MOVE)
    return book


STATIC_BOOK = zelkor.StaticBook.from_memory_book(memory_book())
BOOK_IMAGE = STATIC_BOOK.to_bytes()


def built_books():
    builder = zelkor.BookBuilder()
    builder.insert(BOOK_KEY, M, 1, 2)
    builder.insert_for_position(BOARD, M, 3, 4)
    first = builder.into_memory()
    builder.insert(BOOK_KEY, M, 5, 6)
    return first, builder.build_static(), repr(builder)


def played(*moves):
    def call():
        for m in moves:
            PLAY.push_usi(m)
        for _ in moves:
            PLAY.pop()
    return call


def applied(apply, move, undo):
    def call():
        apply(move)
        PLAY.undo_move32(undo)
    return call


CALLS = {
    # Board: construction and loading
    "Board": lambda: Board(),
    "Board sfen": lambda: Board(EXCHANGE),
    "Board refused": fails(ValueError, Board, "9/9/9 b - 1"),
    "Board.copy": lambda: (BOARD.copy(), copy.copy(BOARD)),
    "Board text": lambda: (str(BOARD), repr(BOARD)),
    "Board.reset": lambda: LOAD.reset(),
    "Board.set_sfen": lambda: LOAD.set_sfen(EXCHANGE),
    "Board.set_sfen refused": fails(ValueError, LOAD.set_sfen, "lnsgkgsnl b - 1"),
    "Board.set_usi_position": lambda: LOAD.set_usi_position("position startpos moves 7g7f 3c3d"),
    "Board.set_usi_position refused": fails(ValueError, LOAD.set_usi_position, "position startpos moves 7g7e"),
    "Board.set_position_state": lambda: LOAD.set_position_state(STATE),
    "Board.set_position_state refused": fails(TypeError, LOAD.set_position_state, EXCHANGE),
    "Board.to_position_state": lambda: BOARD.to_position_state(),
    "Board.to_sfen": lambda: BOARD.to_sfen(),
    # Board: codecs and training records
    "Board.set_hcp bytes": lambda: LOAD.set_hcp(HCP),
    "Board.set_hcp list": lambda: LOAD.set_hcp(list(HCP), game_ply=40),
    "Board.set_hcp rows": lambda: LOAD.set_hcp(HCP_ROWS),
    "Board.set_hcp refused": fails(ValueError, LOAD.set_hcp, bytes(32)),
    "Board.set_hcp wrong values": fails(TypeError, LOAD.set_hcp, [300] * 32),
    "Board.set_hcp wrong type": fails(TypeError, LOAD.set_hcp, 7),
    "Board.set_packed_sfen": lambda: LOAD.set_packed_sfen(PSFEN),
    "Board.set_packed_sfen refused": fails(ValueError, LOAD.set_packed_sfen, b"\xff" * 32),
    "Board.to_hcp": lambda: BOARD.to_hcp(),
    "Board.to_hcp list": lambda: BOARD.to_hcp(out=[0] * 32),
    "Board.to_hcp record": lambda: BOARD.to_hcp(out=np.zeros(2, zelkor.numpy.HuffmanCodedPos)),
    "Board.to_hcp refused": fails(TypeError, BOARD.to_hcp, out=bytearray(3)),
    "Board.to_packed_sfen": lambda: BOARD.to_packed_sfen(out=bytearray(32)),
    "Board.to_packed_sfen refused": fails(TypeError, BOARD.to_packed_sfen, out="x"),
    "Board.to_hcpe record": lambda: BOARD.to_hcpe(M, 5, GameResult.BLACK_WIN, HCPE[1]),
    "Board.to_hcpe slice": lambda: BOARD.to_hcpe("2g2f", 5, "draw", HCPE[1:2]),
    "Board.to_hcpe dict": lambda: BOARD.to_hcpe(None, 0, 1, {"hcp": [0] * 32}),
    "Board.to_hcpe bytes": lambda: BOARD.to_hcpe(game_result=GameResult.DRAW_BY_REPETITION),
    "Board.to_hcpe no result": fails(ValueError, BOARD.to_hcpe),
    "Board.to_hcpe refused": fails(TypeError, BOARD.to_hcpe, None, 0, 1, 7),
    "Board.to_hcpe wrong result": fails(ValueError, BOARD.to_hcpe, game_result="nope"),
    "Board.to_psv record": lambda: BOARD.to_psv(M32, 5, "black_win", 9, PSV[1]),
    "Board.to_psv bytes": lambda: BOARD.to_psv(),
    "Board.to_psv wrong move": fails(ValueError, BOARD.to_psv, mv="x"),
    # Board: moves
    "Board.push_usi": played("2g2f", "8c8d"),
    "Board.push_usi refused": fails(ValueError, PLAY.push_usi, "7g7e"),
    "Board.push_move": lambda: (PLAY.push_move(M), PLAY.pop()),
    "Board.push_move32": lambda: (PLAY.push_move32(M32), PLAY.pop()),
    "Board.push_move32 refused": fails(ValueError, PLAY.push_move32, Move32(1)),
    "Board.apply_usi": applied(PLAY.apply_usi, "2g2f", M32),
    "Board.apply_move": applied(PLAY.apply_move, M, M32),
    "Board.apply_move32": applied(PLAY.apply_move32, M32, M32),
    "Board.apply_csa": applied(PLAY.apply_csa, "+2726FU", M32),
    "Board.apply_csa refused": fails(ValueError, PLAY.apply_csa, "+2725FU"),
    "Board.undo_move": lambda: (PLAY.apply_move(M), PLAY.undo_move(M)),
    "Board.undo_move refused": fails(ValueError, PLAY.undo_move, Move.from_usi("7g7f")),
    "Board.undo_move32 refused": fails(ValueError, PLAY.undo_move32, M32),
    "Board.pop": lambda: PLAY.pop(),
    "Board.legal_moves": lambda: (BOARD.legal_moves(), BOARD.legal_moves_full()),
    "Board.pseudo_legal_moves": lambda: (BOARD.pseudo_legal_moves(), BOARD.pseudo_legal_moves_full()),
    "Board.is_legal_move": lambda: (BOARD.is_legal_move(M), BOARD.is_legal_move32(M32)),
    "Board.is_legal_move refused": fails(TypeError, BOARD.is_legal_move, 1.5),
    "Board.move32_from_move": lambda: (BOARD.move32_from_move(M), BOARD.move_from_csa("+2726FU")),
    "Board.move_from_csa refused": fails(ValueError, BOARD.move_from_csa, "+27"),
    "Board.apery_move32_from_move": lambda: (BOARD.apery_move32_from_move(M), BOARD.apery_move32_from_move32(M32)),
    "Board.last_move": lambda: (PLAY.push_usi("2g2f"), PLAY.last_move(), PLAY.pop()),
    # Board: queries
    "Board attacks": lambda: (
        BOARD.attackers_to(SQ, BB), BOARD.attackers_to_color(Color.BLACK, SQ, BB),
        BOARD.attackers_to_color_current(Color.WHITE, SQ), BOARD.attacks_by(Color.BLACK, PieceType.ROOK),
        BOARD.is_attacked_by(SQ, Color.WHITE), BOARD.is_in_check(), BOARD.is_mated()),
    "Board pieces": lambda: (
        BOARD.pieces(), BOARD.pieces_by_color(Color.WHITE), BOARD.pieces_by_type(PieceType.PAWN),
        BOARD.pieces_for(PieceType.GOLD, Color.BLACK), BOARD.golds(), BOARD.bishop_horse(), BOARD.rook_dragon(),
        BOARD.empties(), BOARD.piece_on(SQ), BOARD.is_square_empty(SQ), BOARD.king_square(Color.BLACK),
        BOARD.hand(Color.BLACK)),
    "Board state": lambda: (
        BOARD.turn, BOARD.game_ply, BOARD.zobrist_hash(), BOARD.is_repetition(), BOARD.repetition_state(),
        BOARD.can_declare_win(), BOARD.entering_king_rule, BOARD.is_valid(), BOARD.validate_all()),
    "Board pieces refused": fails(TypeError, BOARD.piece_on, 81),
    "Board.set_entering_king_rule": lambda: LOAD.set_entering_king_rule(2),
    "Board.set_entering_king_rule refused": fails(ValueError, LOAD.set_entering_king_rule, 9),
    "Board.validate refused": fails(ValueError, Board(INVALID).validate),
    "Board.to_svg": lambda: BOARD.to_svg(M, 1.5)._repr_svg_(),
    "Board.to_svg refused": fails(TypeError, BOARD.to_svg, scale="big"),
    # Positions without a board
    "PositionState": lambda: PositionState(EXCHANGE),
    "PositionState refused": fails(ValueError, PositionState, "x"),
    "PositionState.from_sfen": lambda: PositionState.from_sfen(EXCHANGE),
    "PositionState members": lambda: (
        STATE.copy(), STATE.to_sfen(), STATE.to_sfen(include_ply=False), STATE.piece_on(SQ),
        STATE.set_piece(SQ, STATE.piece_on(SQ)), STATE.hand(Color.WHITE), STATE.set_hand(Color.WHITE, STATE.hands[1]),
        STATE.board, STATE.hands, STATE.ply, STATE.side_to_move, STATE.is_valid(), STATE.validate(), repr(STATE)),
    "PositionState.validate refused": fails(ValueError, INVALID_STATE.validate),
    "PositionState.set_piece refused": fails(TypeError, STATE.set_piece, SQ, 3),
    "ValidationReport": lambda: (INVALID_STATE.validate_all().issues, INVALID_STATE.validate_all().is_valid()),
    "ValidationIssue": lambda: (ISSUE.kind, ISSUE.message, ISSUE.color, ISSUE.file_usi, ISSUE.square,
                                ISSUE.piece_type, ISSUE.count, repr(ISSUE)),
    "Svg": lambda: (str(BOARD.to_svg()), repr(BOARD.to_svg())),
    "parse_usi_position": lambda: zelkor.parse_usi_position("position sfen " + EXCHANGE + " moves B*5e"),
    "parse_usi_position refused": fails(ValueError, zelkor.parse_usi_position, "position"),
    "normalize_usi_position": lambda: zelkor.normalize_usi_position("startpos moves 7g7f"),
    "normalize_usi_position refused": fails(ValueError, zelkor.normalize_usi_position, "position sfen x"),
    # Values
    "Color": lambda: (Color(1), Color.from_usi("w"), Color.BLACK.flip(), Color.BLACK.is_black(),
                      Color.WHITE.is_white(), Color.BLACK.value, str(Color.BLACK), repr(Color.WHITE)),
    "Color refused": fails(ValueError, Color.from_usi, "x"),
    "PieceType": lambda: (PieceType(2), PieceType.from_usi("R"), PieceType.ROOK.promote(), PieceType.DRAGON.demote(),
                          PieceType.PAWN.is_promotable(), PieceType.HORSE.is_promoted(), PieceType.GOLD.to_usi(),
                          PieceType.KING.value, repr(PieceType.PAWN)),
    "PieceType refused": fails(ValueError, PieceType.from_usi, "Q"),
    "Piece": lambda: (Piece(5), Piece.from_usi("+p"), Piece.from_color_type(Color.WHITE, PieceType.ROOK),
                      Piece(1).promote(), Piece(9).unpromoted_piece(), Piece(9).base_piece_type(),
                      Piece(9).is_promoted(), Piece(17).color, Piece(17).piece_type, Piece(17).value, repr(Piece(1))),
    "Piece refused": fails(ValueError, Piece.from_usi, "x"),
    "Square": lambda: (Square(40), Square.from_usi("1a"), Square.from_index(80), SQ.file, SQ.rank, SQ.value,
                       SQ.to_usi(), SQ.flip_side(), SQ.mirror_file(), SQ.is_none(), SQ.is_valid(), repr(SQ)),
    "Square refused": fails(ValueError, Square.from_usi, "0z"),
    "Bitboard": lambda: (Bitboard(), Bitboard.from_square(SQ), BB.count(), BB.flip_side(), BB.mirror_file(),
                         BB.is_empty(), BB.test(SQ), BB.parts, BB.packed, repr(BB)),
    "Bitboard mutation": lambda: (BB.set(SQ), BB.clear(SQ), Bitboard.from_parts(1, 0).pop_lsb()),
    "Bitboard refused": fails(OverflowError, Bitboard.from_parts, -1, 0),
    "Hand": lambda: (Hand(), HAND.count(PieceType.PAWN), HAND.is_empty(), HAND.value, repr(HAND),
                     HAND.add(PieceType.GOLD, 1), HAND.sub(PieceType.GOLD, 1)),
    "Hand refused": fails(ValueError, HAND.add, PieceType.KING, 1),
    "MoveType": lambda: (M.move_type, M.move_type.is_normal(), M.move_type.is_drop(), M.move_type.is_promotion(),
                         MoveType.DROP, repr(MoveType.PROMOTION)),
    "RepetitionState": lambda: (RepetitionState.WIN.to_usi(), repr(RepetitionState.DRAW)),
    "Move": lambda: (Move(7739), Move.from_usi("P*5e"), M.to_usi(), M.to_apery(), M.from_sq, M.to_sq,
                     M.dropped_piece_type, M.is_drop(), M.is_normal(), M.is_promotion(), M.value, repr(M)),
    "Move refused": fails(ValueError, Move.from_usi, "7g7"),
    "Move32": lambda: (Move32(M32.value), Move32.from_usi("8h2b+"), M32.to_usi(), M32.to_csa(), M32.to_move(),
                       M32.to_apery(BOARD), M32.piece_after_move, M32.from_sq, M32.to_sq, M32.dropped_piece_type,
                       M32.move_type, M32.is_drop(), M32.is_normal(), M32.is_promotion(), repr(M32)),
    "Move32 refused": fails(ValueError, Move32.from_usi, "x"),
    "AperyMove": lambda: (AperyMove(M.to_apery().value), AperyMove.from_usi("7g7f").to_move(),
                          M.to_apery().to_usi(), M.to_apery().from_sq, M.to_apery().is_drop(), repr(M.to_apery())),
    "AperyMove refused": fails(ValueError, AperyMove.from_usi, "x"),
    "AperyMove32": lambda: (AperyMove32(7739 | 1 << 16).to_move32(BOARD), AperyMove32(7739).to_move(),
                            AperyMove32(7739).to_apery_move(), AperyMove32(7739).to_usi(),
                            AperyMove32(7739).is_capture(), AperyMove32(7739).piece_type_before,
                            AperyMove32(7739).captured_piece_type, repr(AperyMove32(7739))),
    "AperyMove32 refused": fails(OverflowError, AperyMove32, -1),
    "to_move": lambda: (zelkor.to_move(M32), zelkor.to_move(7739)),
    "to_move refused": fails(TypeError, zelkor.to_move, "7g7f"),
    "GameResult": lambda: (GameResult(1), GameResult.from_str("black_win"), GameResult.DRAW_BY_REPETITION.name,
                           GameResult.BLACK_WIN.is_win(), GameResult.WHITE_WIN.is_white_win(),
                           GameResult.BLACK_WIN.is_black_win(), GameResult.DRAW_BY_IMPASSE.is_draw(),
                           GameResult.BLACK_WIN_BY_DECLARATION.is_win_by_declaration(), repr(GameResult.PAUSED)),
    "GameResult refused": fails(ValueError, GameResult.from_str, "nope"),
    # Game records
    "GameRecord": lambda: GameRecord(STARTPOS, LINE, META, END),
    "GameRecord.from_main_line": lambda: GameRecord.from_main_line(STARTPOS, LINE, END, META),
    "GameRecord refused": fails(TypeError, GameRecord, STARTPOS, [LINE[0], "7g7f"]),
    "GameRecord empty refused": fails(ValueError, GameRecord, ""),
    "GameRecord reads": lambda: (
        RECORD.init_position_sfen, RECORD.moves, RECORD.move_count, RECORD.result, RECORD.result_info,
        RECORD.end_time_ms, RECORD.end_comment, RECORD.game_name, RECORD.game_type, RECORD.updated_date,
        RECORD.black_time_control, RECORD.white_time_control, RECORD.metadata, RECORD.main_terminal, repr(RECORD)),
    "GameRecord nodes": lambda: (
        RECORD.root_node_id(), RECORD.main_line_ids(), RECORD.node_parent(2), RECORD.node_move(1),
        RECORD.node_terminal(3), RECORD.children(0)),
    "GameRecord nodes refused": fails(IndexError, RECORD.node_move, 2**32),
    "GameRecord.extend_main_line": lambda: GameRecord(STARTPOS).extend_main_line(LINE),
    "GameRecord.set_main_terminal": lambda: (EDITED.set_main_terminal(END), setattr(EDITED, "main_terminal", END)),
    "GameRecord.main_terminal refused": fails(ValueError, setattr, EDITED, "main_terminal", None),
    "GameRecord metadata": lambda: (
        setattr(EDITED, "metadata", META), EDITED.set_metadata_attribute(NOTE, NOTE),
        EDITED.remove_metadata_attribute(NOTE), EDITED.remove_metadata_attribute(NOTE),
        GameRecord(STARTPOS, metadata=META).clear_metadata_attributes()),
    "GameRecord.update_metadata": lambda: (EDITED.update_metadata({"site": NOTE, NOTE: NOTE, "time_control": "1+2+3"}),
                                           EDITED.update_metadata(META)),
    "GameRecord.update_metadata refused": fails(TypeError, EDITED.update_metadata, {"site": "x", "max_moves": -1}),
    "GameRecord.to_dict": lambda: RECORD.to_dict(),
    "GameRecord.from_csa_str": lambda: GameRecord.from_csa_str(CSA_TEXT),
    "GameRecord.from_csa_str refused": fails(ValueError, GameRecord.from_csa_str, "+7776FU\n+2726FU\n"),
    "GameRecord.to_csa": lambda: (RECORD.to_csa(), BOARD.to_csa()),
    "GameRecord.to_csa refused": fails(ValueError, ILLEGAL.to_csa),
    "GameRecord csa files": lambda: (RECORD.write_csa(TEXT_FILE, "utf-8"), GameRecord.from_csa_file(TEXT_FILE, "auto")),
    # Detection past UTF-8 and code page 932, and bytes the core decoder refuses.
    "GameRecord csa files detected": lambda: (RECORD.write_csa(TEXT_FILE, "euc_jp"),
                                              GameRecord.from_csa_file(TEXT_FILE, "auto"),
                                              RECORD.write_csa(TEXT_FILE), GameRecord.from_csa_file(TEXT_FILE)),
    "GameRecord csa files refused": fails(UnicodeDecodeError, lambda: (RECORD.write_csa(TEXT_FILE, "utf-8"),
                                                                       GameRecord.from_csa_file(TEXT_FILE))),
    "GameRecord.from_jkf_str": lambda: GameRecord.from_jkf_str(JKF_TEXT),
    "GameRecord.from_jkf_str refused": fails(ValueError, GameRecord.from_jkf_str, JKF_TEXT.replace('"to":{"x":7,"y":6}', '"to":{"x":7,"y":4}')),
    "GameRecord.from_jkf_str bad json": fails(ValueError, GameRecord.from_jkf_str, JKF_TEXT[:-1]),
    "GameRecord.to_jkf": lambda: RECORD.to_jkf(),
    "GameRecord.to_jkf refused": fails(ValueError, ILLEGAL.to_jkf),
    "GameRecord jkf files": lambda: (RECORD.write_jkf(TEXT_FILE), GameRecord.from_jkf_file(TEXT_FILE)),
    "GameRecord.from_dict": lambda: (GameRecord.from_dict(RECORD_DICT), GameRecord.from_dict(RECORD_DICT, strict=True)),
    "GameRecord.from_dict illegal move": fails(
        ValueError, GameRecord.from_dict, {**RECORD_DICT, "moves": RECORD_DICT["moves"] + ["7g7f"]}),
    "GameRecord.from_dict refused extras": fails(
        ValueError, GameRecord.from_dict,
        {**RECORD_DICT, "moves": [{"move": "7g7f", "engine_info": {"extras": {"a": NOTE, "b": float("nan")}}}]}),
    "GameRecord.from_dict refused metadata": fails(
        TypeError, GameRecord.from_dict, {**RECORD_DICT, "metadata": {"event": NOTE, NOTE: 1}}),
    "GameRecord.from_dict refused result": fails(
        ValueError, GameRecord.from_dict, {**RECORD_DICT, "result": {"result": 0, "reason": NOTE, "kind": "x"}}),
    "GameRecord.from_dict strict refused": fails(
        ValueError, GameRecord.from_dict, {**RECORD_DICT, "extra": 1}, strict=True),
    "read_pack": lambda: (zelkor.read_pack(PACKED * 3), zelkor.read_pack(list(PACKED))),
    "read_pack refused": fails(ValueError, zelkor.read_pack, PACKED + PACKED[:-1]),
    "read_pack_file": lambda: (zelkor.write_pack_file(PACK_FILE, [EVALUATED] * 3), zelkor.read_pack_file(PACK_FILE)),
    "read_pack_file refused": fails(ValueError, zelkor.read_pack_file, PACK_FILE + ".missing"),
    "write_pack": lambda: zelkor.write_pack([EVALUATED, EVALUATED]),
    "write_pack refused": fails(ValueError, zelkor.write_pack, [EVALUATED, GameRecord(STARTPOS)]),
    "write_pack_file refused": fails(TypeError, zelkor.write_pack_file, PACK_FILE, [EVALUATED, NOTE]),
    "GameRecord.to_pack": lambda: (EVALUATED.to_pack(), GameRecord.from_pack(PACKED)),
    "GameRecord.from_pack refused": fails(ValueError, GameRecord.from_pack, PACKED * 2),
    "GameRecord.to_sbinpack": lambda: (EVALUATED.to_sbinpack(5, True, True), GameRecord.from_sbinpack(SBINPACKED)),
    "GameRecord.to_sbinpack refused": fails(ValueError, GameRecord("x").to_sbinpack),
    "GameRecord.from_sbinpack refused": fails(ValueError, GameRecord.from_sbinpack, SBINPACKED[:-1]),
    "GameRecord.to_psv": lambda: EVALUATED.to_psv(include_variations=True),
    "GameRecord.to_psv refused": fails(ValueError, GameRecord("x").to_psv),
    "MoveRecord": lambda: (MoveRecord("7g7f", time_ms=1, comment=NOTE, engine_info=INFO).engine_info,
                           MoveRecord(M32, engine_info={"eval": 1, "extras": {"k": NOTE}}), repr(LINE[0]),
                           LINE[0].move, LINE[0].time_ms, LINE[0].comment),
    "MoveRecord setters": lambda: (setattr(LINE[1], "comment", NOTE), setattr(LINE[1], "engine_info", INFO),
                                   setattr(LINE[1], "time_ms", 5), setattr(LINE[1], "comment", None),
                                   setattr(LINE[1], "engine_info", None)),
    "MoveRecord refused": fails(ValueError, MoveRecord, "resign"),
    "MoveRecord engine info refused": fails(TypeError, MoveRecord, "7g7f", engine_info={"eval": "x"}),
    "MoveEngineInfo": lambda: (MoveEngineInfo(eval=1, wall_time_ms=5, extras={NOTE: NOTE, "i": 2**70}).extras,
                               INFO.wall_time_ms, INFO.latency_delta_ms, INFO.eval, INFO.depth, INFO.nodes,
                               INFO.seldepth, repr(INFO)),
    "MoveEngineInfo setters": lambda: (INFO.set_extra(NOTE, NOTE), INFO.remove_extra(NOTE),
                                       setattr(INFO, "wall_time_ms", 5), setattr(INFO, "wall_time_ms", None),
                                       MoveEngineInfo(extras={"a": NOTE}).clear_extras()),
    "MoveEngineInfo refused": fails(ValueError, MoveEngineInfo, extras={NOTE: NOTE, "z": float("inf")}),
    "SpecialMoveRecord": lambda: (SpecialMoveRecord("mate", 0, comment=NOTE, raw=NOTE), END.kind, END.unknown_name,
                                  END.result, END.comment, END.raw, END.time_ms, repr(END)),
    "SpecialMoveRecord refused": fails(ValueError, SpecialMoveRecord, NOTE, 0),
    "GameRecordMetadata": lambda: (GameRecordMetadata(event=NOTE, attributes={NOTE: NOTE}).attributes, META.event,
                                   META.time_control, META.max_moves, repr(META)),
    "GameRecordMetadata setters": lambda: (META.set_attribute(NOTE, NOTE), META.remove_attribute(NOTE),
                                           setattr(META, "site", NOTE), setattr(META, "site", None)),
    "GameRecordMetadata refused": fails(TypeError, GameRecordMetadata, event=NOTE, attributes={NOTE: 1}),
    "GameResultInfo": lambda: (RECORD.result_info.reason, RECORD.result_info.end_comment, repr(RECORD.result_info)),
    "TimeControl": lambda: (TimeControl(1, 2, 3).to_spec(), TimeControl.from_spec("600+30+0"),
                            TimeControl.normalize_spec(" 1 +2+3"), repr(TimeControl(1, 2, 3))),
    "TimeControl refused": fails(ValueError, TimeControl.from_spec, "1+2"),
    "GameRecord.from_kif_str": lambda: (GameRecord.from_kif_str(KIF_TEXT), GameRecord.from_ki2_str(KI2_TEXT)),
    "GameRecord.from_kif_str refused": fails(ValueError, GameRecord.from_kif_str, KIF_TEXT + "99 ５五飛(28)\n"),
    "GameRecord.from_ki2_str refused": fails(ValueError, GameRecord.from_ki2_str, KI2_TEXT + "▲５五飛\n"),
    "GameRecord.to_kif": lambda: (RECORD.to_kif(), RECORD.to_ki2()),
    "GameRecord.to_kif refused": fails(ValueError, GameRecord(STARTPOS, [MoveRecord("7g7e")]).to_kif),
    "GameRecord.to_ki2 refused": fails(ValueError, GameRecord("x").to_ki2),
    "GameRecord.write_kif": lambda: (RECORD.write_kif(TEXT_FILE, "cp932"), GameRecord.from_kif_file(TEXT_FILE, "auto"),
                                     RECORD.write_ki2(TEXT_FILE, "utf-8"), GameRecord.from_ki2_file(TEXT_FILE, "utf-8")),
    "GameRecord.write_kif refused": fails(UnicodeEncodeError, RECORD.write_kif, TEXT_FILE, "ascii"),
    "GameRecord.from_kif_file refused": fails(ValueError, GameRecord.from_kif_file, BAD_KIF_FILE, "utf-8"),
    "GameRecord.from_ki2_file refused": fails(UnicodeDecodeError, GameRecord.from_ki2_file, BAD_KIF_FILE, "ascii"),
    "Board.to_bod": lambda: (BOARD.to_bod(), Board().to_bod()),
    "Move32.to_ki2": lambda: (M32.to_ki2(BOARD), Move32.from_usi("2g2f").to_ki2(BOARD)),
    "Move32.to_ki2 refused": fails(TypeError, M32.to_ki2, STARTPOS),
    "record files": lambda: (FILES.write_text(TEXT_FILE, NOTE * 3, "cp932"), FILES.read_text(TEXT_FILE, "auto"),
                             FILES.read_text(TEXT_FILE, "cp932")),
    "record files refused": fails(UnicodeEncodeError, FILES.write_text, TEXT_FILE, "髙" + NOTE, "shift_jis"),
    # Books
    "book_key_from_position": lambda: zelkor.book_key_from_position(BOARD),
    "book_key_after": lambda: zelkor.book_key_after(BOARD, M),
    "book_key_after refused": fails(ValueError, zelkor.book_key_after, BOARD, Move(0xFFFF)),
    "BookKey": lambda: (BOOK_KEY.low, BOOK_KEY.high, int(BOOK_KEY), hash(BOOK_KEY), BOOK_KEY == BOOK_KEY,
                        str(BOOK_KEY), repr(BOOK_KEY)),
    "BookKey refused": fails(TypeError, operator.lt, BOOK_KEY, BOOK_KEY),
    "BookMove": lambda: (zelkor.BookMove(M, 1, 2), BOOK_MOVE.mv, BOOK_MOVE.score, BOOK_MOVE.depth, str(BOOK_MOVE),
                         repr(BOOK_MOVE)),
    "BookMove refused": fails(OverflowError, zelkor.BookMove, M, 40000, 0),
    "BookEntry": lambda: (lambda e: (e.key, e.moves, len(e), repr(e)))(STATIC_BOOK.get(BOOK_KEY)),
    "MemoryBook": lambda: (lambda b: (b.get(BOOK_KEY), b.contains(BOOK_KEY), len(b), repr(b)))(memory_book()),
    "MemoryBook refused": fails(TypeError, zelkor.MemoryBook().insert_move, 1, BOOK_MOVE),
    "StaticBook": lambda: (zelkor.StaticBook.from_memory_book(memory_book()), STATIC_BOOK.to_bytes(),
                           STATIC_BOOK.get(BOOK_KEY), STATIC_BOOK.contains(BOOK_KEY), len(STATIC_BOOK),
                           repr(STATIC_BOOK)),
    "StaticBook.from_bytes": lambda: (zelkor.StaticBook.from_bytes(BOOK_IMAGE),
                                      zelkor.StaticBook.from_bytes(list(BOOK_IMAGE))),
    "StaticBook.from_bytes refused": fails(ValueError, zelkor.StaticBook.from_bytes, BOOK_IMAGE[:-1]),
    "StaticBook.from_bytes wrong values": fails(OverflowError, zelkor.StaticBook.from_bytes, [90, 300]),
    "StaticBook files": lambda: (STATIC_BOOK.write_file(BOOK_FILE), zelkor.StaticBook.from_file(BOOK_FILE)),
    "StaticBook files refused": fails(ValueError, zelkor.StaticBook.from_file, BOOK_FILE + ".missing"),
    # Pickling: a record's exact image, the record values and the books
    "pickling": lambda: pickle.loads(pickle.dumps([RECORD, INFO, META, END, LINE[0], RECORD.result_info,
                                                   BOOK_KEY, BOOK_MOVE, memory_book(), STATIC_BOOK,
                                                   STATIC_BOOK.get(BOOK_KEY)])),
    "pickling refused": fails(ValueError, zelkor._zelkor._pickle_state.record_from_state, b"ZRI\x01\x01x"),
    "BookBuilder": built_books,
    "BookBuilder refused": fails(TypeError, zelkor.BookBuilder().insert, 1, M, 0, 0),
    "book_builder_from_game_record": lambda: (zelkor.book_builder_from_game_record(RECORD, 1, 2),
                                              zelkor.BookBuilder().extend_from_game_record(RECORD)),
    "book_builder_from_game_record refused": fails(
        ValueError, zelkor.BookBuilder().extend_from_game_record, GameRecord(STARTPOS, [MoveRecord("7g7f")] * 2)),
    # Labels
    "move_label": lambda: (zelkor.move_label("7g7f", Color.BLACK), zelkor.move_label(M32, Color.WHITE)),
    "move_label refused": fails(ValueError, zelkor.move_label, 129, Color.BLACK),
    "compact_move_label": lambda: zelkor.compact_move_label(M, Color.WHITE),
    "compact_move_label refused": fails(ValueError, zelkor.compact_move_label, "7g", Color.BLACK),
    "move_label_to_compact": lambda: zelkor.move_label_to_compact(100),
    "move_label_to_compact refused": fails(ValueError, zelkor.move_label_to_compact, 5000),
    "compact_move_label_to_move_label": lambda: zelkor.compact_move_label_to_move_label(100),
    "compact_move_label_to_move_label refused": fails(ValueError, zelkor.compact_move_label_to_move_label, 5000),
    "is_structurally_valid_move_label": lambda: zelkor.is_structurally_valid_move_label(100),
    "dtype": lambda: (zelkor.numpy.HuffmanCodedPos, zelkor.numpy.HuffmanCodedPosAndEval, zelkor.numpy.PackedSfen,
                      zelkor.numpy.PackedSfenValue),
    "dtype refused": fails(AttributeError, getattr, zelkor.numpy, "Nothing"),
}

WARM_UP = 200
ROUNDS = 5
REPEATS = 2000
# Caches inside numpy and the interpreter settle by a few KiB either way, now
# and then in one round only, and pickling's over the first three or four
# rounds; a leak grows the heap in every round, and one 32-byte block kept
# per call shows as 64 kB.
BOUND = 8 * 1024


class Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")]


# glibc's account of its heap; None where the C library keeps none.
MALLINFO2 = getattr(ctypes.CDLL(None), "mallinfo2", None)
if MALLINFO2:
    MALLINFO2.restype = Mallinfo2


def heap_in_use():
    """Bytes that malloc has handed out and not yet taken back."""
    info = MALLINFO2()
    return info.uordblks + info.hblkhd


def growth_per_row():
    """The least the heap grew by in any round of each row's calls."""
    # What exists by now stays: the collections between rounds need not walk it.
    gc.freeze()
    grown = {}
    for name, call in CALLS.items():
        for _ in range(WARM_UP):
            call()
        rounds = []
        for _ in range(ROUNDS):
            gc.collect()
            before = heap_in_use()
            for _ in range(REPEATS):
                call()
            gc.collect()
            rounds.append(heap_in_use() - before)
        grown[name] = min(rounds)
    return grown


@pytest.fixture(scope="module")
def growth():
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("LeakSanitizer checks the sanitized build; its quarantine holds on to freed memory")
    if not MALLINFO2:
        pytest.skip("the C library does not report its heap (mallinfo2)")
    root = os.path.dirname(os.path.dirname(zelkor.__file__))
    # Freed blocks go straight back to the heap rather than into a per-thread
    # cache whose fill would blur the count.
    env = dict(os.environ, PYTHONMALLOC="malloc", GLIBC_TUNABLES="glibc.malloc.tcache_count=0",
               PYTHONPATH=os.pathsep.join(filter(None, [root, os.environ.get("PYTHONPATH")])))
    done = subprocess.run([sys.executable, __file__], capture_output=True, text=True, env=env, timeout=600)
    assert done.returncode == 0, done.stderr[-3000:]
    return json.loads(done.stdout)


@pytest.mark.parametrize("name", list(CALLS))
def test_repeated_calls_keep_no_memory(growth, name):
    assert growth[name] < BOUND, f"{name}: the heap grew by at least {growth[name]} bytes every {REPEATS} calls"


def test_every_class_and_function_has_rows():
    callables = {name for name in zelkor.__all__ if callable(getattr(zelkor, name))} | {"dtype"}
    covered = {name.split()[0].split(".")[0] for name in CALLS}
    assert callables <= covered, f"no leak rows for {sorted(callables - covered)}"


if __name__ == "__main__":
    print(json.dumps(growth_per_row()))

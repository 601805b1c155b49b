"""parse_usi_position and normalize_usi_position: USI position commands."""

import pytest

from zelkor import Board, normalize_usi_position, parse_usi_position

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
AFTER_7G7F = "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"
# A bishop exchange leaves both bishops in hand.
EXCHANGE = "startpos moves 7g7f 3c3d 8h2b+ 3a2b"
AFTER_EXCHANGE = "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5"
WHITE_TO_MOVE = "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"

# command -> SFEN of the resulting position
READ = [
    ("startpos", "startpos", STARTPOS),
    ("position-prefix", "position startpos", STARTPOS),
    ("blanks-after-prefix", "  position    startpos  ", STARTPOS),
    ("bare-moves-keyword", "startpos moves", STARTPOS),
    ("one-move", "startpos moves 7g7f", AFTER_7G7F),
    ("tabs-and-newlines", "position startpos\tmoves\n7g7f", AFTER_7G7F),
    ("exchange", EXCHANGE, AFTER_EXCHANGE),
    ("sfen-keyword", f"position sfen {STARTPOS} moves 7g7f", AFTER_7G7F),
    ("bare-sfen", f"{STARTPOS} moves 7g7f", AFTER_7G7F),
    ("sfen-with-ply", f"sfen {WHITE_TO_MOVE[:-1]}30 moves 5a4b",
     "lnsg1gsn1/1r3k1b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 31"),
    ("drop-from-hand", f"sfen {AFTER_EXCHANGE} moves B*5e", AFTER_EXCHANGE.replace("/9/2P6", "/4B4/2P6").replace(
        " b Bb 5", " w b 6")),
]


@pytest.mark.parametrize("command, sfen", [c[1:] for c in READ], ids=[c[0] for c in READ])
def test_parse(command, sfen):
    b = parse_usi_position(command)
    assert isinstance(b, Board)
    assert b.to_sfen() == sfen
    assert b.zobrist_hash() == Board(sfen).zobrist_hash()


def test_parsed_board_keeps_its_moves():
    b = parse_usi_position(EXCHANGE)
    assert b.game_ply == 5
    assert b.last_move().to_usi() == "3a2b"
    undone = [b.pop().to_usi() for _ in range(4)]
    assert undone == ["3a2b", "8h2b+", "3c3d", "7g7f"]
    assert b.to_sfen() == STARTPOS and b.pop() is None


def test_set_usi_position_replaces_the_history():
    b = Board()
    b.push_usi("2g2f")
    b.set_usi_position("startpos moves 7g7f")
    assert b.to_sfen() == AFTER_7G7F
    assert b.pop().to_usi() == "7g7f" and b.pop() is None
    b.set_usi_position("startpos")
    assert b.pop() is None


# command -> the exact ValueError text (every message quotes the command exactly as given)
REJECTED = [
    ("empty", "", "USI position string must not be empty"),
    ("blank", " \t\n", "USI position string must not be empty"),
    ("prefix-alone", "position ", "invalid USI position token sequence: position "),
    ("prefix-with-tab", "position\tstartpos", "invalid USI position token sequence: position\tstartpos"),
    ("sfen-too-short", "sfen 9/9/9/9/9/9/9/9/9 b -",
     "invalid USI position (expected 'sfen <board> <turn> <hand> <ply>'): sfen 9/9/9/9/9/9/9/9/9 b -"),
    ("sfen-bad-placement", " sfen 9/9 b - 1", "invalid USI position SFEN:  sfen 9/9 b - 1 (invalid square)"),
    ("sfen-bad-ply", "sfen 9/9/9/9/9/9/9/9/9 b - x",
     "invalid USI position SFEN: sfen 9/9/9/9/9/9/9/9/9 b - x (invalid ply: invalid digit found in string)"),
    ("bare-sfen-three-fields", "9/9/9/9/9/9/9/9/9 b -", "invalid USI position token sequence: 9/9/9/9/9/9/9/9/9 b -"),
    ("bare-sfen-bad-turn", "9/9/9/9/9/9/9/9/9 x - 1",
     "invalid SFEN token: 9/9/9/9/9/9/9/9/9 x - 1 (invalid turn: 'x')"),
    ("unknown-word", "startposition", "invalid USI position token sequence: startposition"),
    ("move-without-keyword", "startpos 7g7f", "unexpected token sequence in USI position: startpos 7g7f"),
    ("sfen-then-no-keyword", f"sfen {STARTPOS} 7g7f",
     f"unexpected token sequence in USI position: sfen {STARTPOS} 7g7f"),
    ("moves-misspelt", "startpos move 7g7f", "unexpected token sequence in USI position: startpos move 7g7f"),
    ("unreadable-move", "startpos moves 7g7x", "invalid move '7g7x' in USI position: startpos moves 7g7x"),
    ("special-move", "startpos moves resign", "invalid move value 'resign' in USI position: startpos moves resign"),
    ("from-empty-square", "startpos moves 7g7f 7g7f",
     "invalid move value '7g7f' in USI position: startpos moves 7g7f 7g7f"),
    ("illegal", "position startpos moves 7g7e", "illegal move '7g7e' in USI position: position startpos moves 7g7e"),
    ("drop-not-in-hand", "startpos moves P*5e", "illegal move 'P*5e' in USI position: startpos moves P*5e"),
    ("opponent-piece", "startpos moves 3c3d", "invalid move value '3c3d' in USI position: startpos moves 3c3d"),
    ("promoting-gold", "startpos moves 6i5h+", "invalid move value '6i5h+' in USI position: startpos moves 6i5h+"),
    ("stops-at-first-bad-move", "startpos moves 7g7f 7g7e 9z9z",
     "invalid move value '7g7e' in USI position: startpos moves 7g7f 7g7e 9z9z"),
]


@pytest.mark.parametrize("command, message", [c[1:] for c in REJECTED], ids=[c[0] for c in REJECTED])
def test_rejected(command, message):
    calls = [parse_usi_position, Board().set_usi_position]
    if command.strip():
        calls.append(normalize_usi_position)
    for call in calls:
        with pytest.raises(ValueError) as err:
            call(command)
        assert str(err.value) == message


def test_rejected_set_usi_position_leaves_the_board():
    b = parse_usi_position("startpos moves 2g2f")
    for command in ("", "startpos moves 7g7f 7g7e", "sfen 9/9 b - 1"):
        with pytest.raises(ValueError):
            b.set_usi_position(command)
        assert b.to_sfen() == "lnsgkgsnl/1r5b1/ppppppppp/9/9/7P1/PPPPPPP1P/1B5R1/LNSGKGSNL w - 2"
        assert b.last_move().to_usi() == "2g2f"


@pytest.mark.parametrize("call", [parse_usi_position, normalize_usi_position, Board().set_usi_position],
                         ids=["parse", "normalize", "set_usi_position"])
@pytest.mark.parametrize("value", [None, b"startpos", 0], ids=["none", "bytes", "int"])
def test_argument_must_be_str(call, value):
    with pytest.raises(TypeError, match="^argument 'position': "):
        call(value)


NORMALIZED = [
    ("empty", "", "startpos"),
    ("blank", "  \t ", "startpos"),
    ("startpos", "startpos", "startpos"),
    ("position-startpos", "position startpos", "startpos"),
    ("sfen-of-start", f"position sfen {STARTPOS}", "startpos"),
    ("bare-sfen-of-start", STARTPOS, "startpos"),
    ("bare-moves-keyword", "startpos moves", STARTPOS),
    ("one-move", "startpos moves 7g7f", AFTER_7G7F),
    ("back-to-start-shape", "startpos moves 5i5h 5a5b 5h5i 5b5a", STARTPOS[:-1] + "5"),
    ("start-with-other-ply", f"sfen {STARTPOS[:-1]}2", STARTPOS[:-1] + "2"),
    ("handicap", f"sfen {WHITE_TO_MOVE}", WHITE_TO_MOVE),
    ("exchange", EXCHANGE, AFTER_EXCHANGE),
]


@pytest.mark.parametrize("command, text", [c[1:] for c in NORMALIZED], ids=[c[0] for c in NORMALIZED])
def test_normalize(command, text):
    assert normalize_usi_position(command) == text
    # The normal form reads back to the same position.
    assert parse_usi_position(text).to_sfen() == parse_usi_position(command.strip() or "startpos").to_sfen()

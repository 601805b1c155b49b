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

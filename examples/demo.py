"""A short tour of zelkor's value types."""

from zelkor import Color, Move, Move32, Piece, PieceType, Square

move = Move.from_usi("7g7f")
print(f"{move!r}: from {move.from_sq} to {move.to_sq}, value {int(move)}")
drop = Move.from_usi("P*5e")
print(f"{drop!r}: drops {drop.dropped_piece_type!r} on {drop.to_sq}")
print(f"{Piece.from_usi('+p')!r} is {Piece.from_usi('+p').color}'s promoted pawn")
print(f"{Square.from_usi('7g')!r} mirrored is {Square.from_usi('7g').mirror_file()!r}")
print(f"{PieceType.ROOK!r} promotes to {PieceType.ROOK.promote()!r}")
print(f"black's opponent is {Color.BLACK.flip()}")
print(f"{Move32.from_usi('2h2c+')!r} is a {Move32.from_usi('2h2c+').move_type}")

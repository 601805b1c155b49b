"""Draws a position with its last move to board.svg and, when rsvg-convert
(Debian's librsvg2-bin) is installed, renders it to board.png.

    python examples/render_svg.py [output-directory]

The pieces and coordinates are kanji in the "serif" font family: whatever
draws the SVG (a browser, rsvg-convert) needs a Japanese serif font, or it
shows empty boxes. Noto Serif CJK JP is one: on Debian and Ubuntu
`apt-get install fonts-noto-cjk`, on Fedora `dnf install google-noto-serif-cjk-jp-fonts`,
on macOS and Windows a Japanese font ships with the system.
"""

import pathlib
import shutil
import subprocess
import sys

from zelkor import Board

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
board = Board()
for usi in ["7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"]:
    board.push_usi(usi)

svg_path = out / "board.svg"
svg_path.write_text(str(board.to_svg(board.last_move(), scale=2.0)), encoding="utf-8")
print(f"wrote {svg_path}")

def has_japanese_font() -> bool | None:
    fc_list = shutil.which("fc-list")
    if not fc_list:
        return None  # no fontconfig: nothing to ask
    found = subprocess.run([fc_list, ":lang=ja", "family"], capture_output=True, text=True)
    return bool(found.stdout.strip())


converter = shutil.which("rsvg-convert")
if has_japanese_font() is False:
    print("no Japanese font installed: the kanji will render as boxes "
          "(Debian/Ubuntu: apt-get install fonts-noto-cjk)")
if converter:
    png_path = out / "board.png"
    subprocess.run([converter, "-o", str(png_path), str(svg_path)], check=True)
    print(f"wrote {png_path}")
else:
    print("rsvg-convert not found (apt-get install librsvg2-bin) to render a PNG")

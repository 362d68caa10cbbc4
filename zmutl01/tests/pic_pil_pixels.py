#!/usr/bin/python3
"""Prints the pixels of a picture file as PIL reads them, for the picture tests to compare with.

Output: a line "WIDTH HEIGHT", then the pixels as hexadecimal RGB triples, one line per row from the
top. A file PIL refuses prints "refused: REASON". Exits 3 when PIL is missing, so that the caller
can skip instead of failing."""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(3)


def main(path):
    try:
        with Image.open(path) as image:
            image.load()
            rgb = image.convert("RGB")
    except Exception as error:  # any refusal is an answer, not a failure of this script
        print("refused:", type(error).__name__)
        return
    width, height = rgb.size
    print(width, height)
    data = rgb.tobytes()
    row = width * 3
    for y in range(height):
        print(data[y * row:(y + 1) * row].hex())


if __name__ == "__main__":
    main(sys.argv[1])

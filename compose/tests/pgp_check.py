#!/usr/bin/env python3
"""Checks what the editor got from our encryption program: the clear
signature is HMAC-SHA256 of the text under Alice's key material, and each
recipient's ciphertext is the text under the SHA-256 keystream of its key."""
import hashlib
import hmac
import sys

KEYS = {"1A2B3C4D": b"alicekey", "5E6F7A8B": b"bobkey"}
TEXT = b"Meet at noon.\nBring the plans."


def lines(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").replace("\r\n", "\n").split("\n")


def keystream(material, size):
    out = b""
    block = 0
    while len(out) < size:
        out += hashlib.sha256(material + block.to_bytes(4, "big")).digest()
        block += 1
    return out[:size]


def main(directory):
    failures = []
    signed = lines(directory + "/pgp_signed.txt")
    start = signed.index("-----BEGIN PGP SIGNED MESSAGE-----") + 2
    end = signed.index("-----BEGIN PGP SIGNATURE-----")
    text = "\n".join(signed[start:end]).rstrip("\n").encode("latin-1")
    if text != TEXT:
        failures.append("signed text %r" % text)
    at = signed.index("0x1A2B3C4D", end)
    want = hmac.new(KEYS["1A2B3C4D"], TEXT, hashlib.sha256).hexdigest()
    if signed[at + 1] != want:
        failures.append("signature %s, want %s" % (signed[at + 1], want))

    encrypted = lines(directory + "/pgp_encrypted.txt")
    seen = {}
    current = None
    for i, line in enumerate(encrypted):
        if line.startswith("Recipient: 0x"):
            current = line[len("Recipient: 0x"):]
            seen[current] = ""
        elif line.startswith("Signer: 0x"):
            if encrypted[i + 1] != want:
                failures.append("encrypted message's signature %s" % encrypted[i + 1])
            current = None
        elif line.startswith("-----END"):
            current = None
        elif current:
            seen[current] += line
    if sorted(seen) != sorted(KEYS):
        failures.append("recipients %s" % sorted(seen))
    for key_id, hexed in seen.items():
        cipher = bytes.fromhex(hexed)
        plain = bytes(a ^ b for a, b in zip(cipher, keystream(KEYS[key_id], len(cipher))))
        if plain != TEXT:
            failures.append("0x%s decrypts to %r" % (key_id, plain))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

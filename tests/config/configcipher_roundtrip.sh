#!/bin/sh
# The configuration cipher tool against the openssl command: what the tool enciphers is plain
# AES-128-CBC with PKCS #7 padding under the game's key and vector (so a server may encipher with either),
# and the tool deciphers it back byte for byte.
# Usage: configcipher_roundtrip.sh CONFIGCIPHER SAMPLE KEY IV
set -eu
tool=$1 sample=$2 key=$3 iv=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
hex() { printf %s "$1" | od -An -tx1 | tr -d ' \n'; }

"$tool" "$sample" "$dir/config.bin"
openssl enc -d -aes-128-cbc -K "$(hex "$key")" -iv "$(hex "$iv")" -in "$dir/config.bin" -out "$dir/openssl.txt"
cmp "$sample" "$dir/openssl.txt"

openssl enc -aes-128-cbc -K "$(hex "$key")" -iv "$(hex "$iv")" -in "$sample" -out "$dir/openssl.bin"
cmp "$dir/config.bin" "$dir/openssl.bin"
"$tool" --decipher - - < "$dir/openssl.bin" > "$dir/back.txt"
cmp "$sample" "$dir/back.txt"

# A body that is not a cipher text is refused.
printf 'plain text' > "$dir/bad.bin"
if "$tool" --decipher "$dir/bad.bin" "$dir/bad.txt" 2> "$dir/error"; then
  echo "a body that is not a cipher text was accepted" >&2
  exit 1
fi
grep -q "not valid" "$dir/error"

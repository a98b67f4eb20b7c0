#!/usr/bin/env bash
# Writes db/FbMessages.cpp: the texts of the status codes that Firebird 4 and
# 5 added and that the desk's Firebird 3 client library (Debian 12's
# libfbclient.so.2, 3.0.11) renders only as "unknown ISC error N".
#
#   scripts/firebird-messages.sh FB5_JRD_H [OUT]
#
# FB5_JRD_H: Firebird 5's src/include/firebird/impl/msg/jrd.h (Firebird's
# public sources of a 5.0 release), the engine's message list; OUT defaults to
# db/FbMessages.cpp of this checkout.
#
# The codes and texts come from the clients themselves:
#  - Firebird 4: Debian 13's client in the tree of debian13-tree.sh, driven
#    with python's ctypes inside the tree. gds__msg_lookup lists the messages
#    its firebird.msg holds; fb_interpret renders each with marked arguments,
#    which become @1..@9 (a literal @ is written @@), as Firebird's own
#    message texts write them.
#  - Firebird 5: the FB_IMPL_MSG lines of FB5_JRD_H (Firebird 5 added codes in
#    the engine's list only; "%s" there is its first argument).
#  - The table keeps those that the host's Firebird 3 client renders as
#    "unknown ISC error N" (fb_interpret of the bare code).
# Only the facilities whose codes a server puts in an attachment's status
# vector are looked at: the engine's (JRD, 0), DSQL (7), DYN (8) and SQL
# errors (13); the utilities' own messages (gbak, nbackup, isql...) never
# reach the program.
set -euo pipefail
# shellcheck source=lib.sh disable=SC1091 # followed when shellcheck runs with -x
source "$(dirname "$0")/lib.sh"

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  fail "usage: $0 FB5_JRD_H [OUT]"
fi
fb5_jrd=$1
# How the table names Firebird 5's list: the first line of the file when it
# is a comment naming its origin, else the file's name.
fb5_source=$(sed -n '1s|^// *||p' "$fb5_jrd")
fb5_source=${fb5_source:-$(basename "$fb5_jrd")}
[ -r "$fb5_jrd" ] || fail "cannot read $fb5_jrd"
out=${2:-$here/../db/FbMessages.cpp}
fb3_client=/usr/lib/x86_64-linux-gnu/libfbclient.so.2
[ -e "$fb3_client" ] || fail "no Firebird 3 client at $fb3_client (scripts/install-deps.sh installs it)"

# The client's messages in those facilities, one "CODE<TAB>TEXT" a line, TEXT
# with @n for the arguments and \ and line ends escaped; run with python3 and
# the client library's path.
# shellcheck disable=SC2016 # python, not the shell
render_py='
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lookup = lib.gds__msg_lookup
lookup.argtypes = [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_ushort, ctypes.c_ushort, ctypes.c_char_p, ctypes.c_void_p]
lookup.restype = ctypes.c_short
interpret = lib.fb_interpret
interpret.argtypes = [ctypes.c_char_p, ctypes.c_uint, ctypes.POINTER(ctypes.POINTER(ctypes.c_ssize_t))]
interpret.restype = ctypes.c_int
marks = [ctypes.create_string_buffer(b"\x01" + bytes([48 + n])) for n in range(1, 10)]
raw = ctypes.create_string_buffer(1024)
line = ctypes.create_string_buffer(4096)
for facility in (0, 7, 8, 13):
    for number in range(10000):  # the message file numbers facility * 10000 + number
        if lookup(None, facility, number, len(raw), raw, None) <= 0:
            continue  # none, or an empty text: no code the server sends
        code = 0x14000000 | (facility << 16) | number
        vector = [1, code]
        for mark in marks:
            vector += [2, ctypes.cast(mark, ctypes.c_void_p).value]
        vector.append(0)
        status = (ctypes.c_ssize_t * len(vector))(*vector)
        cursor = ctypes.cast(status, ctypes.POINTER(ctypes.c_ssize_t))
        interpret(line, len(line), ctypes.byref(cursor))
        text = line.value.decode("latin-1").replace("@", "@@")
        for n in range(1, 10):
            text = text.replace("\x01" + str(n), "@" + str(n))
        text = text.replace("\\", "\\\\").replace("\n", "\\n")
        print("%d\t%s" % (code, text))
'

# The codes on standard input that the client renders only as unknown.
# shellcheck disable=SC2016 # python, not the shell
unknown_py='
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
interpret = lib.fb_interpret
interpret.argtypes = [ctypes.c_char_p, ctypes.c_uint, ctypes.POINTER(ctypes.POINTER(ctypes.c_ssize_t))]
line = ctypes.create_string_buffer(1024)
for entry in sys.stdin:
    code = int(entry.split("\t", 1)[0])
    status = (ctypes.c_ssize_t * 3)(1, code, 0)
    cursor = ctypes.cast(status, ctypes.POINTER(ctypes.c_ssize_t))
    interpret(line, len(line), ctypes.byref(cursor))
    if line.value.decode("latin-1") == "unknown ISC error %d" % code:
        sys.stdout.write(entry)
'

# Firebird 5 engine messages, as the same lines.
# shellcheck disable=SC2016 # python, not the shell
fb5_py='
import re, sys
pattern = re.compile(r"^FB_IMPL_MSG\(JRD, (\d+), \w+, -?\d+, \"\w\w\", \"\w\w\w\", \"(.*)\"\)\s*$")
for source in open(sys.argv[1], encoding="utf-8"):
    match = pattern.match(source)
    if not match:
        continue
    text = match.group(2).encode().decode("unicode_escape")
    text = text.replace("\\", "\\\\").replace("\n", "\\n")
    # A "%s" message is formatted by printf with the arguments in order.
    count = 0
    while "%s" in text:
        count += 1
        text = text.replace("%s", "@%d" % count, 1)
    print("%d\t%s" % (0x14000000 | int(match.group(1)), text))
'

tree=$(bash "$here/debian13-tree.sh")
bash "$here/debian13-tree.sh" "$tree" --install libfbclient2 firebird4.0-common

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

log "rendering the messages of Debian 13's Firebird 4 client"
bash "$here/debian13-tree.sh" "$tree" --run python3 -c "$render_py" /usr/lib/x86_64-linux-gnu/libfbclient.so.2 \
  >"$work/fb4"
fb4_version=$(bash "$here/debian13-tree.sh" "$tree" --run dpkg-query -W -f='${Version}' libfbclient2)
python3 -c "$fb5_py" "$fb5_jrd" >"$work/fb5"
# Firebird 5's texts only for the codes that Firebird 4 does not have.
awk -F '\t' 'NR == FNR { seen[$1] = 1; print; next } !($1 in seen)' "$work/fb4" "$work/fb5" |
  sort -n -k1,1 >"$work/all"
python3 -c "$unknown_py" "$fb3_client" <"$work/all" >"$work/table"
fb3_version=$(dpkg-query -W -f='${Version}' libfbclient2)

{
  cat <<EOF
// Made by scripts/firebird-messages.sh: do not edit. The texts of the status
// codes that Firebird 4 and 5 added and that Debian 12's Firebird 3 client
// library renders only as "unknown ISC error N", in the engine's, DSQL's,
// DYN's and SQL errors' facilities: Firebird 4's as Debian 13's client
// renders them, Firebird 5's from the engine's message list of Firebird's 5.0
// sources. @1..@9 stand for the arguments, @@ for an @.
//   Firebird 3 client: libfbclient2 $fb3_version
//   Firebird 4 client: libfbclient2 $fb4_version
//   Firebird 5 list:   $fb5_source

#include "db/internal/FbMessages.h"

#include <algorithm>
#include <iterator>

namespace dwindle {

namespace {

struct LaterMessage {
    ISC_STATUS code;
    const char* text;
};

// Sorted by code. One message a line, as made.
// clang-format off
constexpr LaterMessage kLaterMessages[] = {
EOF
  while IFS=$'\t' read -r code text; do
    text=${text//\"/\\\"}
    printf '    {%s, "%s"},\n' "$code" "$text"
  done <"$work/table"
  cat <<'EOF'
};
// clang-format on

} // namespace

const char* laterFirebirdMessage(ISC_STATUS code)
{
    const auto* found = std::lower_bound(std::begin(kLaterMessages), std::end(kLaterMessages), code,
                                         [](const LaterMessage& m, ISC_STATUS c) { return m.code < c; });
    return found != std::end(kLaterMessages) && found->code == code ? found->text : nullptr;
}

} // namespace dwindle
EOF
} >"$out"
log "wrote $(wc -l <"$work/table") messages to $out"

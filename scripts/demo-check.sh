#!/usr/bin/env bash
# Checks the demo on a desk whose /etc/paxtor.ini names a site's database (as
# root; CI runs it after the screenshot script):
#   1. makes the "site's" database, a few generated portraits on the local
#      server, whose server logs every attachment (user and process) with a
#      database trigger on connect, and writes an /etc/paxtor.ini naming it;
#   2. runs scripts/demo.sh without a display;
#   3. checks that /etc/paxtor.ini is byte for byte what it was, with the same
#      mode, owner and time; that the site's pictures are the same (each
#      picture's id, type, length and the server's hash of its bytes); that
#      nobody but this check's SYSDBA attached to the site's database; and that
#      the demo's last screenshot shows "JPEG error #53.", the demo's own end
#      at its damaged row (tesseract reads the text off the picture);
#   4. drops the site's database and puts /etc/paxtor.ini back exactly as it
#      was (or removes it when there was none), also when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

INI=$SITE_SETTINGS
END_TEXT='JPEG error #53.'

[ "$(id -u)" -eq 0 ] || fail "run as root: the check writes $INI"

bash scripts/install-deps.sh >&2
bash scripts/firebird-start.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dwindle-seed >&2

SYSDBA_PASSWORD=$(sysdba_password)
SITE_DB=$FIREBIRD_DATA/dwindle-demo-check-$$-$(date +%s).fdb
work=$(mktemp -d)
database=0
cleanup() {
  local status=$?
  set +e
  # The desk's settings file, exactly as it was: content, mode, owner, times.
  local restored=0
  restore_site_settings "$work" && restored=1
  [ "$database" = 1 ] && printf 'DROP DATABASE;\n' | sysdba_isql "127.0.0.1:$SITE_DB" >/dev/null
  [ "$restored" = 1 ] && rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log "the site's database $SITE_DB"
database=1
build/dwindle-seed --database "$SITE_DB" --count 5 --seed 26 >&2
sysdba_isql "127.0.0.1:$SITE_DB" <<'EOF'
create table attachments_seen (who varchar(63), pid integer);
grant insert on attachments_seen to public;
set term ^;
create trigger attachment_seen on connect as
begin
  insert into attachments_seen (who, pid) values (current_user, rdb$get_context('SYSTEM', 'CLIENT_PID'));
end^
set term ;^
commit;
EOF
# The site's pictures as the server sees them: one line per picture.
pictures() {
  sysdba_isql "127.0.0.1:$SITE_DB" <<'EOF'
set heading off;
select imageid, imagetype, octet_length(image), hash(image) from images order by imageid;
EOF
}
# Who else attached to the site's database: "user process" lines.
others() {
  sysdba_isql "127.0.0.1:$SITE_DB" <<'EOF' | awk 'NF'
set heading off;
select who, pid from attachments_seen where who <> 'SYSDBA';
EOF
}
pictures >"$work/pictures.before"
[ "$(awk 'NF' "$work/pictures.before" | wc -l)" = 5 ] || fail "the site's database does not hold 5 pictures"

replace_site_settings "$work" "$SITE_DB"
cp -a "$INI" "$work/site.ini"
stat -c '%a %U %G %y' "$INI" >"$work/site.stat"

log "the demo, without a display"
status=0
env -u DISPLAY bash scripts/demo.sh "$work/shots" >"$work/demo.log" 2>&1 || status=$?
cat "$work/demo.log" >&2
failures=()
failed() { failures+=("$*"); }
[ "$status" = 0 ] || failed "the demo ended with status $status"

cmp -s "$work/site.ini" "$INI" || failed "$INI changed: $(diff "$work/site.ini" "$INI" | tr '\n' ' ')"
[ "$(stat -c '%a %U %G %y' "$INI")" = "$(cat "$work/site.stat")" ] ||
  failed "$INI's mode, owner or time changed"
pictures >"$work/pictures.after"
cmp -s "$work/pictures.before" "$work/pictures.after" ||
  failed "the site's pictures changed: $(diff "$work/pictures.before" "$work/pictures.after" | tr -s ' \n' ' ')"
seen=$(others)
[ -z "$seen" ] || failed "the site's database was attached by: $(printf '%s' "$seen" | tr -s ' \n' ' ')"

last=$(sed -n 's/^demo: saved //p' "$work/demo.log" | tail -n 1)
if [ -z "$last" ] || [ ! -f "$last" ]; then
  failed "the demo saved no screenshot"
else
  shown=$(text_in_picture "$last")
  grep -qF "$END_TEXT" <<<"$shown" ||
    failed "the demo's last screenshot $(basename "$last") does not show \"$END_TEXT\"; it shows: $(printf '%s' "$shown" | tr -s ' \n' ' ')"
fi

if [ ${#failures[@]} -gt 0 ]; then
  for f in "${failures[@]}"; do log "FAILED: $f"; done
  exit 1
fi
log "passed: $INI and the site's pictures unchanged, no attachment to the site's database," \
  "the last screenshot $(basename "$last") shows \"$END_TEXT\""

#!/usr/bin/env bash
# Checks the library structure: every quoted include that names a folder ("store/dbstore.h")
# must come from a folder that may include that folder. A quoted include without "/" is
# the file's own folder and always allowed; angle-bracket includes are not the project's.
# A file's folder is its first path element, but two for platform/<sub> and tests/<sub>.
# Checks the .h and .cpp files git tracks or would track, except tests/fuzz (its own build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Who may include what, lowest folders first. "*" is every folder; "-x" takes x out again.
platform="platform/http platform/net platform/process"
frame="schemas store protocol $platform frame"
settings="$frame settings"
endpoint="$settings endpoint"
update="$endpoint json update"
session="$update session"
statemachine="$session statemachine"
table="
schemas: schemas
store: schemas store
protocol: schemas store protocol
platform/http: platform/http
platform/net: platform/net
platform/process: platform/process
frame: $frame
settings: $settings
endpoint: $endpoint
json: $endpoint json
update: $update
session: $session
statemachine: $statemachine
web: $statemachine web
debug: $statemachine debug
desktop: $statemachine desktop
app: *
debugserver: $platform frame debugserver
bench: * -app -desktop
tests/support: * -app -desktop
tests/*: *
"

git rev-parse --is-inside-work-tree >/dev/null # the file list below comes from git
files=()
while IFS= read -r -d '' f; do
  case "$f" in
    tests/fuzz/*) continue ;;
    *.h | *.cpp) [ -f "$f" ] && files+=("$f") ;;
  esac
done < <(git ls-files -z --cached --others --exclude-standard | sort -zu)

includes=""
if [ "${#files[@]}" -gt 0 ]; then
  includes=$(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' -- "${files[@]}" || true)
fi

awk -v table="$table" -v nfiles="${#files[@]}" '
function folder(path,    n, p) {
  n = split(path, p, "/")
  if (n == 1)
    return "."
  if ((p[1] == "platform" || p[1] == "tests") && n > 2)
    return p[1] "/" p[2]
  return p[1]
}
function rule(f) {
  if (f in allowed)
    return allowed[f]
  if (f ~ /^tests\//)
    return allowed["tests/*"]
  return ""
}
function mayInclude(from, to,    may, n, w, i, all) {
  may = rule(from)
  n = split(may, w, " ")
  all = 0
  for (i = 1; i <= n; i++) {
    if (w[i] == "*")
      all = 1
    else if (w[i] == "-" to)
      return 0
    else if (w[i] == to)
      return 1
  }
  return all
}
BEGIN {
  n = split(table, rows, "\n")
  for (i = 1; i <= n; i++) {
    if (rows[i] == "")
      continue
    key = rows[i]
    sub(/:.*/, "", key)
    may = rows[i]
    sub(/^[^:]*:/, "", may)
    allowed[key] = may
  }
}
NF == 0 { next }
{
  file = $0
  sub(/:.*/, "", file)
  target = $0
  sub(/^[^"]*"/, "", target)
  sub(/".*/, "", target)
  from = folder(file)
  if (!mayInclude(from, folder(target))) {
    printf "%s: includes %s, which %s may not include\n", file, target, from
    bad++
  }
}
END {
  if (bad) {
    printf "include check: %d files, %d violations\n", nfiles, bad
    exit 1
  }
  printf "include check: %d files, no violations\n", nfiles
}' <<<"$includes"

# Sourced by the fetchers (scripts/fetch-*): the Debian archive the machine's
# own apt sources name, and a private apt configuration under .deps so that
# fetching leaves the system's package lists as they are.

# The archive that serves the machine's own Debian suite.
archive_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uris = ""; suites = ""; types = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
          if ($i ~ /^Suites:/) { suites = $i }
          if ($i ~ /^Types:/) { types = $i }
        }
        if (types ~ /deb/ && suites ~ /[ \t](bookworm|trixie)([ \t]|$)/) { split(uris, u, " "); print u[1]; exit }
      }' "$f"
  done
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && ($3 == "bookworm" || $3 == "trixie") { print $2; exit }' /etc/apt/sources.list
  fi
}

# private_apt NAME DIR LINE: writes the one sources line (with the archive's
# address in place of @ARCHIVE@) to DIR/sources.list, fills the array
# apt_opts with the options that make apt-get use DIR alone, and updates its
# lists. NAME prefixes the error when no archive is found.
private_apt() {
  local name=$1 dir=$2 line=$3 uri
  uri=$(archive_uri | head -n 1)
  if [ -z "$uri" ]; then
    echo "$name: no Debian archive found in the apt sources" >&2
    exit 1
  fi
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  echo "${line//@ARCHIVE@/$uri}" > "$dir/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=-"
            -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
            -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  apt-get "${apt_opts[@]}" update -qq >/dev/null
}

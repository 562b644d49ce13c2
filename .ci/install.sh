# Sourced by .ci/run and the stages: installs, in one apt-get call, the
# Debian packages of what is not on the machine yet.
#
#   install_missing PACKAGE=WHAT ...
#
# WHAT is a command looked up on the PATH, or an absolute path (a glob
# allowed) that must match a file; PACKAGE is installed when WHAT is not
# found. Nothing is installed, and apt-get is not called, when all is there.
install_missing() {
  local need package what missing=()
  for need in "$@"; do
    package=${need%%=*}
    what=${need#*=}
    if [[ $what == /* ]]; then
      compgen -G "$what" >/dev/null || missing+=("$package")
    else
      command -v "$what" >/dev/null || missing+=("$package")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

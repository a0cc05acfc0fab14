#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/build.sh

if [ -x build/bin/Brennow ]; then
  exec build/bin/Brennow "$@"
fi
echo "The application (Brennow) is not built yet: this tree holds its libraries and their"
echo "tests so far. ./test.sh builds and tests them."

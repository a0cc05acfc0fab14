#!/bin/sh
# The application's code runs no event loop of its own on the GUI thread: a
# wait becomes a signal or a small state machine, and the only nested loop is
# a modal dialog's exec(). A loop added anywhere under Public/ fails here
# unless it is listed below with the reason it cannot nest.
set -eu
root=$1
# file: a pool thread's request, whose loop is the only one of that thread.
allowed='Public/Foundation/GlobalDefine/GolobFun.cpp'
cd "$root"
found=$(grep -rnE '\bQEventLoop\b|processEvents[[:space:]]*\(' Public/ --include='*.cpp' --include='*.h' |
    grep -vF "$allowed" || true)
if [ -n "$found" ]; then
    echo "event loops outside a modal dialog's exec():" >&2
    echo "$found" >&2
    exit 1
fi

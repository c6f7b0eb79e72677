#!/bin/bash
# Runs qmllint over the QML module and fails on any warning. The one warning no line comment
# can silence is left out: Qt 6.4's DelegateChooser derives from a type its own type file does
# not export ("QQmlAbstractDelegateComponent was not found"). The other warnings Qt 6.4 cannot
# avoid are silenced on their lines with "// qmllint disable" (listed in docs/ui.md).
# Usage: qmllint.sh <build folder>
set -u
out=$(cmake --build "$1" --target velmora_ui_qmllint 2>&1)
warnings=$(printf '%s\n' "$out" | grep '^Warning:' | grep -v 'QQmlAbstractDelegateComponent was not found')
if [ -n "$warnings" ]; then
    printf '%s\n' "$out"
    echo "qmllint: $(printf '%s\n' "$warnings" | wc -l) warning(s)"
    exit 1
fi
echo "qmllint: no warnings"

# The start of every tool test (sourced): a scratch directory as the current
# one, removed at the end, and fail, which reports a failure and counts it in
# $failures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

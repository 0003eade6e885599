# Sourced by the tests that are shell scripts: they run only in the test
# environment (korva_test_env, as ctest starts them), where every port name
# is the virtual board.
for n in 1 2 3 4 5 6 7 8 9; do
  eval "korva_port=\${KORVANO_COM$n:-}"
  if [ "$korva_port" != virtual ]; then
    echo "$0: KORVANO_COM$n is not the virtual board; run it through korva_test_env" >&2
    exit 1
  fi
done
# The virtual board's shared chip must not be the user's.
case "${XDG_STATE_HOME:-}" in
  */korvano-test-config-*/state) ;;
  *) echo "$0: XDG_STATE_HOME is not the test environment's folder; run it through korva_test_env" >&2
     exit 1 ;;
esac

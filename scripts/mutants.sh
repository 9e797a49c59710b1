#!/usr/bin/env bash
# A sampled mutation run over the add-in's own sources, on the Linux build
# without sanitizers (the memcheck preset): each mutant flips one operator
# or one returned value in one line of a product file (addin, atl, events,
# hooks, launch, module, settings) of a scratch copy of the committed tree
# (build/mutants/tree), and the tests must fail. The mutator is
# scripts/mutants.py; every product file with somewhere to mutate gets at
# least one mutant, the rest of the sample is drawn at random (seeded).
#
#   mutants.sh [COUNT [SEED]]            default 60 mutants, seed 1
#   MUTANTS_FILES=hooks/ mutants.sh 20   only files whose path matches
#   MUTANTS_FAULTS=1 mutants.sh          the fault campaigns too (minutes each)
#
# Each mutant is built and run against its folder's test program, then,
# when that one passes, against every other quick program. One line per
# mutant (killed, survived, stillborn: it did not compile), the survivors
# listed, and last:
#   mutants: N killed, N survived, N stillborn
# Not part of the test command; judge each survivor in RELIABILITY.md as
# equivalent (why) or as a gap, closed with a test.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
count=${1:-60}
seed=${2:-1}
command -v python3 >/dev/null || { echo "mutants: python3 is needed (apt-get install python3)"; exit 1; }

tree=$root/build/mutants/tree
rm -rf "$tree"
mkdir -p "$tree"
git archive HEAD | tar -x -C "$tree" || { echo "mutants: cannot copy the tree"; exit 1; }
export CCACHE_BASEDIR=$tree CCACHE_NOHASHDIR=1
(cd "$tree" && cmake --preset memcheck >/dev/null) || { echo "mutants: configure failed"; exit 1; }
python3 scripts/mutants.py --tree "$tree" --count "$count" --seed "$seed" --files "${MUTANTS_FILES:-}" |
  tee "$root/build/mutants/mutants.log"
exit "${PIPESTATUS[0]}"

#!/bin/sh
# make-initial-condition keeps species names such as NO as text, and replaces an existing table
# only with a complete one.
set -eu
script="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/mech.yaml" <<'YAML'
phases:
- name: gas
  species: [C3H8, nC7H16, O2, NO, N2]
species:
- {name: C3H8, composition: {C: 3, H: 8}}
- {name: nC7H16, composition: {C: 7, H: 16}}
- {name: O2, composition: {O: 2}}
- {name: NO, composition: {N: 1, O: 1}}
- {name: N2, composition: {N: 2}}
YAML
cd "$dir"
"$script" --mechanism mech.yaml --rows 5
head -n 1 initialCondition.dat | grep -q "	O2	NO	N2	P	Mdot$" || { echo "header: $(head -n 1 initialCondition.dat)"; exit 1; }
[ "$(wc -l < initialCondition.dat)" -eq 6 ] || { echo "not 5 rows"; exit 1; }
cp initialCondition.dat good.dat
# A zero front width fails in the middle of the table.
if "$script" --mechanism mech.yaml --front 1e-4 --front-width 0 2> err.txt; then echo "no failure"; exit 1; fi
cmp -s initialCondition.dat good.dat || { echo "the previous table was replaced by a failed run"; exit 1; }
[ "$(ls -A | grep -c initialCondition-)" -eq 0 ] || { echo "a scratch file was left behind"; exit 1; }

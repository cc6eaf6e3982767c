# SPDX-License-Identifier: MIT
# fish fish_test.fish PARAMS_DIR DUMP_DIR SCRIPT EXAMPLES: loads the fish
# completion script and asks fish what it completes on a few command lines
# (`complete -C`), with the built params and params-dump first on PATH.
set -l script $argv[3]
set -l examples $argv[4]
set -gx PATH $argv[1] $argv[2] $PATH
source $script
cd $examples
set -g failures 0

function check
    set -l expected $argv[1]
    set -l got (complete -C $argv[2] | string join '|')
    if test "$got" != "$expected"
        printf 'FAIL: %s\n  got:      %s\n  expected: %s\n' $argv[2] "$got" "$expected" >&2
        set -g failures (math $failures + 1)
    end
end

check 'lint|list' 'params li'
check '--format=json|--format=text' 'params get --format='
check 'hide files' 'params get server.conf "backup service" hi'
check 'max connections|max log size' 'params get server.conf global max'
check 'events|ini|json' 'params-dump --format '
check 'server-extra.conf' 'params-dump server-e'

if test $failures -ne 0
    echo "$failures completion cases failed" >&2
    exit 1
end
echo "fish completion: ok"

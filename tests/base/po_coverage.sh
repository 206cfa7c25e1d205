#!/bin/bash
# Every message marked for translation in the sources (tr, trf) has a
# translation in po/ru.po, and the catalogue holds no message the sources
# no longer mark.
#   po_coverage.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$source_dir"
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$work/files"
xgettext --from-code=UTF-8 --language=C++ --keyword=tr --keyword=trf --keyword=trNoop --no-location --sort-output \
  --files-from="$work/files" --output="$work/messages.pot" --force-po
# The catalogue brought up to the sources: messages it lacks come in
# untranslated, messages no longer marked become obsolete.
msgmerge --quiet --force-po --no-fuzzy-matching --no-location po/ru.po "$work/messages.pot" -o "$work/merged.po"
untranslated=$(msgattrib --untranslated --no-obsolete "$work/merged.po")
fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$work/merged.po")
obsolete=$(msgattrib --only-obsolete "$work/merged.po")
status=0
for kind in untranslated fuzzy obsolete; do
  if [ -n "${!kind}" ]; then
    echo "po/ru.po: $kind messages:" >&2
    echo "${!kind}" | grep -E '^(#~ )?msgid' >&2
    status=1
  fi
done
[ $status = 0 ] && echo "po/ru.po: every marked message translated"
exit $status

#!/bin/sh
# The strip the package build uses: like Debian's dh_strip for programs, it
# also drops the compiler's version note (.comment), which nothing reads.
exec strip --remove-section=.comment "$@"

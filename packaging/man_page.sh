#!/bin/sh
# Writes the program's manual page (section 6, games) from its own --help text, so the page says what the
# program does and never falls behind it.   man_page.sh PROGRAM VERSION DATE > panipuri.6
set -eu
program="$1"
version="$2"
date="$3"
help="$("$program" --help)"
cat <<ROFF
.TH PANIPURI 6 "$date" "panipuri $version" "Games"
.SH NAME
panipuri \\- a cooking game for young children
.SH SYNOPSIS
.B panipuri
[\\fIoptions\\fR]
.SH DESCRIPTION
Shop for the ingredients, cut and mix the filling, make and fry the puris, and serve them to two girls.
The game keeps its progress, language and settings in \\fI\$XDG_DATA_HOME/panipuri\\fR
(by default \\fI~/.local/share/panipuri\\fR).
.PP
What follows is the program's own \\fB\\-\\-help\\fR text.
.PP
.nf
ROFF
# Roff reads a backslash as an escape, a dash as a hyphen and a line starting with a dot or a quote as a
# request: print each of them as itself.
printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
cat <<ROFF
.fi
.SH FILES
.TP
.I \$XDG_DATA_HOME/panipuri/panipuri.store
the player's progress, language and settings
.SH SEE ALSO
The game's README, in its source tree.
ROFF

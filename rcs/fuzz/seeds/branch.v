head	1.2;
access;
symbols
	R:1.2;
locks
	a:1.1; strict;
expand	@kv@;


1.2
date	2026.01.02.00.00.00;	author a;	state Exp;
branches;
next	1.1;

1.1
date	2026.01.01.00.00.00;	author a;	state Exp;
branches
	1.1.1.1;
next	;

1.1.1.1
date	2026.01.03.00.00.00;	author b;	state Exp;
branches;
next	;


desc
@@


1.2
log
@two
@
text
@$Id$ one
at @@ sign
no end@


1.1
log
@one
@
text
@d2 2
a3 1
last
@


1.1.1.1
log
@branch
@
text
@a1 1
$Log$
@

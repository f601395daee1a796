000100 IDENTIFICATION DIVISION.                                         HELLO
000200 PROGRAM-ID. HELLO.
000300* A first program: literals with the other quote inside.
000400 PROCEDURE DIVISION.                                              HELLO
000500 MAIN-PARA.
000600     DISPLAY "HELLO, WORLD"
000700     DISPLAY 'IT''S "QUOTED"'                                     HELLO
000800     DISPLAY "SAY ""HI"" NOW"
000900     GOBACK.

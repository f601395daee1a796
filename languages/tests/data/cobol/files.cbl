000100 IDENTIFICATION DIVISION.                                         FILES
000200 PROGRAM-ID. FILES1.
000300 ENVIRONMENT DIVISION.
000400 INPUT-OUTPUT SECTION.                                            FILES
000500 FILE-CONTROL.
000600     SELECT IN-FILE ASSIGN TO "in.dat"
000700         ORGANIZATION IS LINE SEQUENTIAL.                         FILES
000800     SELECT OUT-FILE ASSIGN TO "out.dat"
000900         ORGANIZATION IS LINE SEQUENTIAL.
001000 DATA DIVISION.                                                   FILES
001100 FILE SECTION.
001200 FD  IN-FILE.
001300 01  IN-REC.                                                      FILES
001400     05  IN-KEY              PIC X(5).
001500     05  IN-DATA             PIC X(75).
001600 FD  OUT-FILE.                                                    FILES
001700 01  OUT-REC                 PIC X(80).
001800 WORKING-STORAGE SECTION.
001900 01  WS-EOF                  PIC X VALUE "N".                     FILES
002000     88  END-OF-FILE         VALUE "Y".
002100 PROCEDURE DIVISION.
002200 MAIN-PARA.                                                       FILES
002300     OPEN INPUT IN-FILE OUTPUT OUT-FILE
002400     PERFORM READ-PARA UNTIL END-OF-FILE
002500     CLOSE IN-FILE OUT-FILE                                       FILES
002600     GOBACK.
002700 READ-PARA.
002800     READ IN-FILE                                                 FILES
002900         AT END MOVE "Y" TO WS-EOF
003000         NOT AT END
003100             MOVE IN-REC TO OUT-REC                               FILES
003200             WRITE OUT-REC
003300     END-READ.

       IDENTIFICATION DIVISION.
       PROGRAM-ID. LOGINSCR.
      * Login screen: a secure password field and a message line.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-USER-ID                  PIC X(8).
       01  WS-PASSWORD                 PIC X(12).
       01  WS-TRIES                    PIC 9 VALUE 0.
       01  WS-STATUS-LINE              PIC X(40) VALUE SPACES.
       SCREEN SECTION.
       01  LOGIN-SCREEN.
           05  BLANK SCREEN.
           05  LINE 5 COLUMN 20 VALUE "SIGN ON" UNDERLINE.
           05  LINE 8 COLUMN 10 VALUE "USER ID :".
           05  LINE 8 COLUMN 22 PIC X(8) TO WS-USER-ID
               REQUIRED.
           05  LINE 10 COLUMN 10 VALUE "PASSWORD:".
           05  LINE 10 COLUMN 22 PIC X(12) TO WS-PASSWORD
               SECURE.
           05  LINE 14 COLUMN 10 PIC X(40) FROM WS-STATUS-LINE
               HIGHLIGHT.
       PROCEDURE DIVISION.
       SIGN-ON.
           PERFORM UNTIL WS-TRIES = 3
               DISPLAY LOGIN-SCREEN
               ACCEPT LOGIN-SCREEN
               ADD 1 TO WS-TRIES
               IF WS-PASSWORD = "SECRET"
                   EXIT PERFORM
               END-IF
               MOVE "INVALID PASSWORD" TO WS-STATUS-LINE
           END-PERFORM
           STOP RUN.

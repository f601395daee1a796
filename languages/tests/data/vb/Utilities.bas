Attribute VB_Name = "Utilities"
'------------------------------------------------------------------
' Utilities: string, number and date helpers used across the project
'------------------------------------------------------------------
Option Explicit
Option Compare Text
Option Base 0

Private Declare Function GetTickCount Lib "kernel32" () As Long
Private Declare Function GetUserName Lib "advapi32.dll" Alias "GetUserNameA" _
    (ByVal lpBuffer As String, nSize As Long) As Long
Private Declare Sub Sleep Lib "kernel32" (ByVal dwMilliseconds As Long)
Public Declare Function SendMessage Lib "user32" Alias "SendMessageA" (ByVal hWnd As Long, _
    ByVal wMsg As Long, ByVal wParam As Long, lParam As Any) As Long

Public Const APP_TITLE As String = "Stock Keeper"
Public Const MAX_ITEMS = 500
Private Const PI# = 3.14159265358979
Private Const HALF = 0.5
Private Const MASK_LOW = &HFF&
Private Const NOT_FOUND As Long = -1
Const DEFAULT_SEPARATOR = ","

Public Type Money
    Units As Long
    Cents As Integer
End Type

Public Type AddressRecord
    Street As String * 40
    City As String * 24
    Zip As String * 8
    Lines(1 To 3) As String
    Flags(7) As Byte
End Type

Public Enum LogLevel
    LevelNone = 0
    LevelError
    LevelWarning
    LevelInfo = 10
    LevelDebug
End Enum

Private Enum ParseState
    psStart
    psNumber
    psWord = 5
    psDone
End Enum

Private mLevel As LogLevel
Private mStarted As Long
Dim mBuffer() As String
Public gLastError As String

' Returns the larger of two numbers.
Public Function Max(ByVal a As Double, ByVal b As Double) As Double
    If a > b Then Max = a Else Max = b
End Function

Public Function Min(ByVal a As Double, ByVal b As Double) As Double
    If a < b Then
        Min = a
    Else
        Min = b
    End If
End Function

' Clamps a value into a range; both bounds are kept.
Public Function Clamp(ByVal value As Long, Optional ByVal low As Long = 0, _
                      Optional ByVal high As Long = 100) As Long
    If value < low Then
        Clamp = low
    ElseIf value > high Then
        Clamp = high
    Else
        Clamp = value
    End If
End Function

Public Function IsBlank(ByVal text As Variant) As Boolean
    If IsNull(text) Then
        IsBlank = True
    ElseIf Len(Trim$(text)) = 0 Then
        IsBlank = True
    Else
        IsBlank = False
    End If
End Function

Public Function Sum(ParamArray values() As Variant) As Double
    Dim v As Variant
    Dim total As Double
    total = 0
    For Each v In values
        If IsNumeric(v) Then total = total + CDbl(v)
    Next v
    Sum = total
End Function

Public Function JoinWords(words() As String, Optional separator As String = " ") As String
    Dim i As Long, result As String
    result = ""
    For i = LBound(words) To UBound(words)
        If i > LBound(words) Then result = result & separator
        result = result & words(i)
    Next i
    JoinWords = result
End Function

Public Function SplitWords(ByVal text As String, ByRef count As Long) As String()
    Dim parts() As String
    Dim n As Long, p As Long
    ReDim parts(0)
    count = 0
    text = Trim$(text)
    Do While Len(text) > 0
        p = InStr(1, text, " ")
        If p = 0 Then p = Len(text) + 1
        ReDim Preserve parts(count)
        parts(count) = Left$(text, p - 1)
        count = count + 1
        text = LTrim$(Mid$(text, p + 1))
    Loop
    SplitWords = parts
End Function

Public Function Reverse(ByVal s As String) As String
    Dim i As Integer
    Dim r$
    r$ = ""
    For i = Len(s) To 1 Step -1
        r$ = r$ & Mid$(s, i, 1)
    Next
    Reverse = r$
End Function

Public Function CountChar(ByVal s As String, ByVal c As String) As Integer
    Dim i%, n%
    n% = 0
    For i% = 1 To Len(s)
        If Mid$(s, i%, 1) = c Then n% = n% + 1
    Next i%
    CountChar = n%
End Function

Public Function IsWordLike(ByVal word As String) As Boolean
    IsWordLike = word Like "[A-Za-z]*" And Not word Like "*[0-9]*"
End Function

Public Function Parity(ByVal a As Boolean, ByVal b As Boolean) As Boolean
    Parity = (a Xor b) Or (a Eqv b) And (a Imp b)
End Function

Public Function Remainder(ByVal a As Long, ByVal b As Long) As Long
    If b = 0 Then
        Remainder = 0
        Exit Function
    End If
    Remainder = a Mod b
End Function

Public Function Power(ByVal base As Double, ByVal exponent As Integer) As Double
    Power = base ^ exponent
End Function

Public Function IntDiv(ByVal a As Long, ByVal b As Long) As Long
    IntDiv = a \ b
End Function

Public Function Hypotenuse(ByVal a As Single, ByVal b As Single) As Single
    Hypotenuse = Sqr(a * a + b * b)
End Function

Public Function CircleArea(ByVal r As Double) As Double
    CircleArea = PI# * r ^ 2
End Function

Public Function ToMoney(ByVal amount As Currency) As Money
    Dim m As Money
    m.Units = Int(amount)
    m.Cents = CInt((amount - m.Units) * 100)
    ToMoney = m
End Function

Public Function FormatMoney(m As Money) As String
    FormatMoney = CStr(m.Units) & "." & Format$(m.Cents, "00")
End Function

Public Function DayName(ByVal d As Date) As String
    Select Case Weekday(d)
        Case vbSunday, vbSaturday
            DayName = "Weekend"
        Case vbMonday To vbThursday
            DayName = "Weekday"
        Case Is = vbFriday
            DayName = "Friday"
        Case Else
            DayName = "Unknown"
    End Select
End Function

Public Function Grade(ByVal score As Integer) As String
    Select Case score
        Case Is >= 90: Grade = "A"
        Case 80 To 89: Grade = "B"
        Case 70 To 79: Grade = "C"
        Case Else: Grade = "F"
    End Select
End Function

Public Function Elapsed() As Long
    Static calls As Long
    calls = calls + 1
    Elapsed = GetTickCount() - mStarted
End Function

Public Sub StartClock()
    mStarted = GetTickCount()
End Sub

Public Sub Pause(ByVal milliseconds As Long)
    Dim stopAt As Long
    stopAt = GetTickCount() + milliseconds
    Do
        DoEvents
        Sleep 10
    Loop Until GetTickCount() >= stopAt
End Sub

Public Sub WaitFor(ByVal flag As Boolean)
    While Not flag
        DoEvents
    Wend
End Sub

Public Function CurrentUser() As String
    Dim buffer As String
    Dim size As Long
    buffer = String$(255, 0)
    size = Len(buffer)
    If GetUserName(buffer, size) <> 0 Then
        CurrentUser = Left$(buffer, size - 1)
    Else
        CurrentUser = ""
    End If
End Function

Public Sub SetLevel(ByVal level As LogLevel)
    mLevel = level
End Sub

Public Sub WriteLog(ByVal level As LogLevel, ByVal message As String)
    If level > mLevel Or level = LevelNone Then Exit Sub
    Debug.Print Format$(Now, "hh:nn:ss"); " "; message
End Sub

Public Function SafeDivide(ByVal a As Double, ByVal b As Double) As Variant
    On Error GoTo Failed
    SafeDivide = a / b
    Exit Function
Failed:
    gLastError = Err.Description
    SafeDivide = Null
    Resume Next
End Function

Public Function TryParse(ByVal text As String, ByRef value As Double) As Boolean
    On Local Error Resume Next
    value = CDbl(text)
    TryParse = (Err.Number = 0)
    Err.Clear
    On Error GoTo 0
End Function

Public Function Retry(ByVal attempts As Integer) As Boolean
    Dim tries As Integer
    tries = 0
Again:
    On Error GoTo Failed
    tries = tries + 1
    Call Risky
    Retry = True
    Exit Function
Failed:
    If tries < attempts Then Resume Again
    Retry = False
End Function

Private Sub Risky()
    If Rnd() < 0.1 Then Err.Raise vbObjectError + 1, "Utilities", "unlucky"
End Sub

Public Function FindIndex(list() As String, ByVal item As String) As Long
    Dim i As Long
    FindIndex = NOT_FOUND
    For i = LBound(list) To UBound(list)
        If StrComp(list(i), item, vbTextCompare) = 0 Then
            FindIndex = i
            Exit For
        End If
    Next i
End Function

Public Function FirstEmpty(list() As String) As Long
    Dim i As Long
    i = LBound(list)
    Do Until i > UBound(list)
        If Len(list(i)) = 0 Then Exit Do
        i = i + 1
    Loop
    FirstEmpty = i
End Function

Public Sub ClearAddress(a As AddressRecord)
    With a
        .Street = ""
        .City = ""
        .Zip = ""
        .Lines(1) = "": .Lines(2) = "": .Lines(3) = ""
    End With
End Sub

Public Function Describe(ByVal v As Variant) As String
    If IsObject(v) Then
        If v Is Nothing Then
            Describe = "Nothing"
        Else
            Describe = TypeName(v)
        End If
    ElseIf IsEmpty(v) Then
        Describe = "Empty"
    ElseIf IsNull(v) Then
        Describe = "Null"
    Else
        Describe = CStr(v)
    End If
End Function

Public Function LowWord(ByVal value As Long) As Integer
    Dim w As Long
    w = value And &HFFFF&
    If w > &H7FFF Then w = w - &H10000
    LowWord = CInt(w)
End Function

Public Function HighByte(ByVal value As Integer) As Byte
    HighByte = CByte((value \ 256) And MASK_LOW)
End Function

Public Function Today() As Date
    Today = Date
End Function

Public Function Tomorrow() As Date
    Tomorrow = DateAdd("d", 1, Date)
End Function

Public Function Deadline() As Date
    Deadline = #12/31/2024 11:59:00 PM#
End Function

Public Sub FillRange(values() As Integer, ByVal first As Integer)
    Dim i As Integer
    For i = LBound(values) To UBound(values)
        values(i) = first + i
    Next
End Sub

Rem A callback for EnumWindows: the address goes to the system.
Public Function EnumProc(ByVal hWnd As Long, ByVal lParam As Long) As Long
    EnumProc = 1
End Function

Public Function CallbackAddress() As Long
    CallbackAddress = GetAddress(AddressOf EnumProc)
End Function

Private Function GetAddress(ByVal address As Long) As Long
    GetAddress = address
End Function

Public Function Amount(ByVal units As Long) As Decimal
    Amount = CDec(units) / 100
End Function

Public Function AsBoolean(ByVal text As String) As Boolean
    Select Case LCase$(text)
        Case "yes", "true", "1", "on"
            AsBoolean = True
        Case Else
            AsBoolean = False
    End Select
End Function

Attribute VB_Name = "Calculator"
' Calculator: a recursive-descent evaluator of arithmetic text such as "2 * (3 + 4) ^ 2".
Option Explicit

Private Enum TokenKind
    tkEnd = 0
    tkNumber
    tkPlus
    tkMinus
    tkTimes
    tkDivide
    tkPower
    tkOpen
    tkClose
    tkName
End Enum

Private mText As String
Private mPos As Long
Private mKind As TokenKind
Private mValue As Double
Private mName As String
Private mVariables As Collection

Public Function Evaluate(ByVal text As String) As Double
    mText = text
    mPos = 1
    If mVariables Is Nothing Then Set mVariables = New Collection
    NextToken
    Evaluate = ParseSum()
    If mKind <> tkEnd Then Err.Raise 1001, "Calculator", "Unexpected text at " & mPos
End Function

Public Sub SetVariable(ByVal name As String, ByVal value As Double)
    If mVariables Is Nothing Then Set mVariables = New Collection
    On Error Resume Next
    mVariables.Remove UCase$(name)
    On Error GoTo 0
    mVariables.Add value, UCase$(name)
End Sub

Private Function Variable(ByVal name As String) As Double
    On Error GoTo Unknown
    Variable = mVariables(UCase$(name))
    Exit Function
Unknown:
    Err.Raise 1002, "Calculator", "Unknown variable " & name
End Function

Private Sub NextToken()
    Dim c As String
    Do While mPos <= Len(mText)
        If Mid$(mText, mPos, 1) <> " " Then Exit Do
        mPos = mPos + 1
    Loop
    If mPos > Len(mText) Then
        mKind = tkEnd
        Exit Sub
    End If
    c = Mid$(mText, mPos, 1)
    Select Case c
        Case "0" To "9", "."
            ReadNumber
        Case "+"
            mKind = tkPlus: mPos = mPos + 1
        Case "-"
            mKind = tkMinus: mPos = mPos + 1
        Case "*"
            mKind = tkTimes: mPos = mPos + 1
        Case "/"
            mKind = tkDivide: mPos = mPos + 1
        Case "^"
            mKind = tkPower: mPos = mPos + 1
        Case "("
            mKind = tkOpen: mPos = mPos + 1
        Case ")"
            mKind = tkClose: mPos = mPos + 1
        Case "A" To "Z", "a" To "z", "_"
            ReadName
        Case Else
            Err.Raise 1003, "Calculator", "Bad character " & c
    End Select
End Sub

Private Sub ReadNumber()
    Dim start As Long
    start = mPos
    Do While mPos <= Len(mText)
        If InStr("0123456789.", Mid$(mText, mPos, 1)) = 0 Then Exit Do
        mPos = mPos + 1
    Loop
    mValue = Val(Mid$(mText, start, mPos - start))
    mKind = tkNumber
End Sub

Private Sub ReadName()
    Dim start As Long
    start = mPos
    Do While mPos <= Len(mText)
        If Not (Mid$(mText, mPos, 1) Like "[A-Za-z0-9_]") Then Exit Do
        mPos = mPos + 1
    Loop
    mName = Mid$(mText, start, mPos - start)
    mKind = tkName
End Sub

Private Function ParseSum() As Double
    Dim result As Double
    result = ParseProduct()
    Do
        Select Case mKind
            Case tkPlus
                NextToken
                result = result + ParseProduct()
            Case tkMinus
                NextToken
                result = result - ParseProduct()
            Case Else
                Exit Do
        End Select
    Loop
    ParseSum = result
End Function

Private Function ParseProduct() As Double
    Dim result As Double, divisor As Double
    result = ParsePower()
    Do While mKind = tkTimes Or mKind = tkDivide
        If mKind = tkTimes Then
            NextToken
            result = result * ParsePower()
        Else
            NextToken
            divisor = ParsePower()
            If divisor = 0 Then Err.Raise 11, "Calculator", "Division by zero"
            result = result / divisor
        End If
    Loop
    ParseProduct = result
End Function

Private Function ParsePower() As Double
    Dim base As Double
    base = ParseUnary()
    If mKind = tkPower Then
        NextToken
        ParsePower = base ^ ParsePower()
    Else
        ParsePower = base
    End If
End Function

Private Function ParseUnary() As Double
    If mKind = tkMinus Then
        NextToken
        ParseUnary = -ParseUnary()
    ElseIf mKind = tkPlus Then
        NextToken
        ParseUnary = ParseUnary()
    Else
        ParseUnary = ParsePrimary()
    End If
End Function

Private Function ParsePrimary() As Double
    Dim name As String
    Select Case mKind
        Case tkNumber
            ParsePrimary = mValue
            NextToken
        Case tkOpen
            NextToken
            ParsePrimary = ParseSum()
            If mKind <> tkClose Then Err.Raise 1004, "Calculator", "Missing )"
            NextToken
        Case tkName
            name = mName
            NextToken
            If mKind = tkOpen Then
                NextToken
                ParsePrimary = ApplyFunction(name, ParseSum())
                If mKind <> tkClose Then Err.Raise 1004, "Calculator", "Missing )"
                NextToken
            Else
                ParsePrimary = Variable(name)
            End If
        Case Else
            Err.Raise 1005, "Calculator", "Expected a value"
    End Select
End Function

Private Function ApplyFunction(ByVal name As String, ByVal argument As Double) As Double
    Select Case LCase$(name)
        Case "sqr", "sqrt"
            If argument < 0 Then Err.Raise 5
            ApplyFunction = Sqr(argument)
        Case "abs"
            ApplyFunction = Abs(argument)
        Case "int"
            ApplyFunction = Int(argument)
        Case "sin"
            ApplyFunction = Sin(argument)
        Case "cos"
            ApplyFunction = Cos(argument)
        Case "exp"
            ApplyFunction = Exp(argument)
        Case "log"
            If argument <= 0 Then Err.Raise 5
            ApplyFunction = Log(argument)
        Case Else
            Err.Raise 1006, "Calculator", "Unknown function " & name
    End Select
End Function

Public Function Describe(ByVal text As String) As String
    Dim value As Double
    On Error GoTo Failed
    value = Evaluate(text)
    Describe = text & " = " & CStr(value)
    Exit Function
Failed:
    Describe = text & ": " & Err.Description
End Function

' The suffixes of Single (!) and Currency (@) on names and literals.
Public Function Fee(ByVal amount@) As Currency
    Dim rate!
    rate = 2.5!
    Fee = amount * rate / 100@
End Function

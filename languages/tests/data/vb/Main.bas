Attribute VB_Name = "Main"
' Main: start-up, command-line switches and the settings kept between runs.
Option Explicit

Public Type Settings
    LastFile As String
    WindowLeft As Long
    WindowTop As Long
    Threshold As Integer
    ShowToolbar As Boolean
    Recent(1 To 4) As String
End Type

Public gSettings As Settings
Public gQuiet As Boolean
Private mArgs() As String
Private mArgCount As Integer

Public Sub Main()
    Dim i As Integer
    StartClock
    ParseArguments Command$
    LoadSettings
    For i = 1 To mArgCount
        Select Case LCase$(mArgs(i))
            Case "/q", "-q", "/quiet"
                gQuiet = True
            Case "/reset"
                ResetSettings
            Case "/?", "-h"
                ShowUsage
                Exit Sub
            Case Else
                If Left$(mArgs(i), 1) = "/" Then
                    MsgBox "Unknown switch " & mArgs(i), vbExclamation
                    End
                End If
        End Select
    Next i
    Load frmMain
    frmMain.Show
End Sub

Private Sub ParseArguments(ByVal text As String)
    Dim inQuotes As Boolean
    Dim c As String * 1
    Dim current As String
    Dim i As Long
    mArgCount = 0
    ReDim mArgs(1 To 16)
    For i = 1 To Len(text)
        c = Mid$(text, i, 1)
        If c = """" Then
            inQuotes = Not inQuotes
        ElseIf c = " " And Not inQuotes Then
            If Len(current) > 0 Then AddArgument current
            current = ""
        Else
            current = current & c
        End If
    Next i
    If Len(current) > 0 Then AddArgument current
End Sub

Private Sub AddArgument(ByVal value As String)
    mArgCount = mArgCount + 1
    If mArgCount > UBound(mArgs) Then ReDim Preserve mArgs(1 To mArgCount * 2)
    mArgs(mArgCount) = value
End Sub

Private Sub ShowUsage()
    Dim text As String
    Let text = "Usage: stock [/q] [/reset] [file]" & vbCrLf
    text = text & "  /q      no messages" & vbCrLf & _
                  "  /reset  forget the settings"
    MsgBox text, vbInformation, APP_TITLE
End Sub

Public Sub LoadSettings()
    With gSettings
        .LastFile = GetSetting(APP_TITLE, "Files", "Last", "")
        .WindowLeft = CLng(GetSetting(APP_TITLE, "Window", "Left", "0"))
        .WindowTop = CLng(GetSetting(APP_TITLE, "Window", "Top", "0"))
        .Threshold = CInt(GetSetting(APP_TITLE, "Stock", "Threshold", "5"))
        .ShowToolbar = CBool(GetSetting(APP_TITLE, "Window", "Toolbar", "True"))
        Dim i As Integer
        For i = 1 To 4
            .Recent(i) = GetSetting(APP_TITLE, "Recent", CStr(i), "")
        Next i
    End With
End Sub

Public Sub SaveSettings()
    Dim i As Integer
    With gSettings
        SaveSetting APP_TITLE, "Files", "Last", .LastFile
        SaveSetting APP_TITLE, "Window", "Left", CStr(.WindowLeft)
        SaveSetting APP_TITLE, "Window", "Top", CStr(.WindowTop)
        SaveSetting APP_TITLE, "Stock", "Threshold", CStr(.Threshold)
        SaveSetting APP_TITLE, "Window", "Toolbar", CStr(.ShowToolbar)
        For i = LBound(.Recent) To UBound(.Recent)
            SaveSetting APP_TITLE, "Recent", CStr(i), .Recent(i)
        Next
    End With
End Sub

Public Sub ResetSettings()
    On Error Resume Next
    DeleteSetting APP_TITLE
    Dim blank As Settings
    gSettings = blank
    gSettings.Threshold = 5
End Sub

Public Sub AddRecent(ByVal path As String)
    Dim i As Integer, j As Integer
    With gSettings
        For i = LBound(.Recent) To UBound(.Recent)
            If StrComp(.Recent(i), path, vbTextCompare) = 0 Then Exit For
        Next i
        If i > UBound(.Recent) Then i = UBound(.Recent)
        For j = i To LBound(.Recent) + 1 Step -1
            .Recent(j) = .Recent(j - 1)
        Next j
        .Recent(LBound(.Recent)) = path
    End With
End Sub

Public Static Function NextId() As Long
    Dim last As Long
    last = last + 1
    NextId = last
End Function

Public Function Choose3(ByVal index As Integer) As String
    On index GoTo One, Two, Three
    Choose3 = "none"
    Exit Function
One:
    Choose3 = "one"
    Exit Function
Two:
    Choose3 = "two"
    Exit Function
Three:
    Choose3 = "three"
End Function

Public Function Steps() As Double
    Dim x As Double, total As Double
    For x = 0 To 1 Step 0.25
        total = total + x
    Next x
    Steps = total
End Function

Public Sub Countdown(ByVal n As Integer)
    Do
        n = n - 1
        If n Mod 2 = 0 Then GoTo Skip
        Debug.Print n
Skip:
    Loop While n > 0
End Sub

Public Function Nested() As Long
    Dim i As Long, j As Long, k As Long
    For i = 1 To 3
        For j = 1 To 3
            k = k + i * j
            If k > 20 Then Exit For
        Next j
    Next i
    Nested = k
End Function

Public Function Describe(ByVal n As Long) As String
    If n < 0 Then
        Describe = "negative"
    ElseIf n = 0 Then
        Describe = "zero"
    ElseIf n < 10 Then
        If n Mod 2 = 0 Then
            Describe = "small even"
        Else
            Describe = "small odd"
        End If
    Else
        Describe = "large"
    End If
End Function

Public Sub Swap(ByRef a As Variant, ByRef b As Variant)
    Dim t As Variant
    t = a: a = b: b = t
End Sub

Public Function MakeList(ParamArray items()) As Collection
    Dim result As Collection, v As Variant
    Set result = New Collection
    For Each v In items
        result.Add v
    Next
    Set MakeList = result
End Function

Public Function Quit() As Boolean
    SaveSettings
    Quit = True
    End
End Function

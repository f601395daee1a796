Attribute VB_Name = "Sorting"
' Sorting: in-place sorts of string and number arrays, and a binary search.
Option Explicit

Public Sub QuickSort(items() As String, ByVal first As Long, ByVal last As Long)
    Dim low As Long, high As Long
    Dim pivot As String, temp As String
    low = first
    high = last
    pivot = items((first + last) \ 2)
    Do While low <= high
        Do While items(low) < pivot
            low = low + 1
        Loop
        Do While items(high) > pivot
            high = high - 1
        Loop
        If low <= high Then
            temp = items(low)
            items(low) = items(high)
            items(high) = temp
            low = low + 1
            high = high - 1
        End If
    Loop
    If first < high Then QuickSort items, first, high
    If low < last Then QuickSort items, low, last
End Sub

Public Sub BubbleSort(values() As Double)
    Dim i As Long, j As Long
    Dim swapped As Boolean
    Dim t As Double
    For i = UBound(values) To LBound(values) + 1 Step -1
        swapped = False
        For j = LBound(values) To i - 1
            If values(j) > values(j + 1) Then
                t = values(j): values(j) = values(j + 1): values(j + 1) = t
                swapped = True
            End If
        Next j
        If Not swapped Then Exit For
    Next i
End Sub

Public Sub InsertionSort(values() As Long)
    Dim i As Long, j As Long, key As Long
    For i = LBound(values) + 1 To UBound(values)
        key = values(i)
        j = i - 1
        Do While j >= LBound(values)
            If values(j) <= key Then Exit Do
            values(j + 1) = values(j)
            j = j - 1
        Loop
        values(j + 1) = key
    Next i
End Sub

Public Sub MergeSort(values() As Long, ByVal first As Long, ByVal last As Long)
    Dim middle As Long
    If first >= last Then Exit Sub
    middle = (first + last) \ 2
    MergeSort values, first, middle
    MergeSort values, middle + 1, last
    Merge values, first, middle, last
End Sub

Private Sub Merge(values() As Long, ByVal first As Long, ByVal middle As Long, ByVal last As Long)
    Dim temp() As Long
    Dim i As Long, j As Long, k As Long
    ReDim temp(first To last)
    i = first
    j = middle + 1
    k = first
    While i <= middle And j <= last
        If values(i) <= values(j) Then
            temp(k) = values(i)
            i = i + 1
        Else
            temp(k) = values(j)
            j = j + 1
        End If
        k = k + 1
    Wend
    While i <= middle
        temp(k) = values(i)
        i = i + 1
        k = k + 1
    Wend
    While j <= last
        temp(k) = values(j)
        j = j + 1
        k = k + 1
    Wend
    For k = first To last
        values(k) = temp(k)
    Next k
End Sub

Public Function BinarySearch(items() As String, ByVal key As String) As Long
    Dim low As Long, high As Long, middle As Long
    low = LBound(items)
    high = UBound(items)
    BinarySearch = -1
    Do While low <= high
        middle = (low + high) \ 2
        Select Case StrComp(items(middle), key, vbBinaryCompare)
            Case 0
                BinarySearch = middle
                Exit Do
            Case -1
                low = middle + 1
            Case 1
                high = middle - 1
        End Select
    Loop
End Function

Public Function IsSorted(values() As Long) As Boolean
    Dim i As Long
    IsSorted = True
    For i = LBound(values) To UBound(values) - 1
        If values(i) > values(i + 1) Then
            IsSorted = False
            Exit Function
        End If
    Next
End Function

Public Sub Shuffle(values() As Long)
    Dim i As Long, j As Long, t As Long
    Randomize
    For i = UBound(values) To LBound(values) + 1 Step -1
        j = LBound(values) + Int(Rnd * (i - LBound(values) + 1))
        t = values(i)
        values(i) = values(j)
        values(j) = t
    Next i
End Sub

Public Sub SortCollection(items As Collection)
    Dim arr() As String
    Dim i As Long
    If items.Count < 2 Then Exit Sub
    ReDim arr(1 To items.Count)
    For i = 1 To items.Count
        arr(i) = items(i)
    Next
    QuickSort arr, 1, items.Count
    Do While items.Count > 0
        items.Remove 1
    Loop
    For i = 1 To UBound(arr)
        items.Add arr(i)
    Next i
End Sub

VERSION 5.00
Begin VB.UserControl ctlGauge 
   BackColor       =   &H00FFFFFF&
   ClientHeight    =   480
   ClientLeft      =   0
   ClientTop       =   0
   ClientWidth     =   3000
   ScaleHeight     =   480
   ScaleWidth      =   3000
   ToolboxBitmap   =   "ctlGauge.ctx":0000
   Begin VB.Label lblValue 
      Alignment       =   2  'Center
      BackStyle       =   0  'Transparent
      Caption         =   "0%"
      Height          =   255
      Left            =   0
      TabIndex        =   0
      Top             =   120
      Width           =   3000
   End
   Begin VB.Shape shpBar 
      BackColor       =   &H0000C000&
      BackStyle       =   1  'Opaque
      BorderStyle     =   0  'Transparent
      Height          =   480
      Left            =   0
      Top             =   0
      Width           =   0
   End
End
Attribute VB_Name = "ctlGauge"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = True
Attribute VB_PredeclaredId = False
Attribute VB_Exposed = True
' A horizontal bar showing a share from 0 to 100.
Option Explicit

Public Event Changed(ByVal newValue As Integer)
Public Event Click()

Private Const DEFAULT_COLOR = &HC000&
Private mValue As Integer
Private mColor As OLE_COLOR

Public Property Get Value() As Integer
Attribute Value.VB_UserMemId = 0
    Value = mValue
End Property

Public Property Let Value(ByVal newValue As Integer)
    If newValue < 0 Then newValue = 0
    If newValue > 100 Then newValue = 100
    If newValue = mValue Then Exit Property
    mValue = newValue
    PropertyChanged "Value"
    Redraw
    RaiseEvent Changed(mValue)
End Property

Public Property Get BarColor() As OLE_COLOR
    BarColor = mColor
End Property

Public Property Let BarColor(ByVal newColor As OLE_COLOR)
    mColor = newColor
    shpBar.BackColor = newColor
    PropertyChanged "BarColor"
End Property

Private Sub UserControl_InitProperties()
    mValue = 0
    mColor = DEFAULT_COLOR
End Sub

Private Sub UserControl_ReadProperties(PropBag As PropertyBag)
    mValue = PropBag.ReadProperty("Value", 0)
    mColor = PropBag.ReadProperty("BarColor", DEFAULT_COLOR)
    shpBar.BackColor = mColor
    Redraw
End Sub

Private Sub UserControl_WriteProperties(PropBag As PropertyBag)
    PropBag.WriteProperty "Value", mValue, 0
    PropBag.WriteProperty "BarColor", mColor, DEFAULT_COLOR
End Sub

Private Sub UserControl_Resize()
    lblValue.Width = UserControl.ScaleWidth
    lblValue.Top = (UserControl.ScaleHeight - lblValue.Height) / 2
    shpBar.Height = UserControl.ScaleHeight
    Redraw
End Sub

Private Sub UserControl_Click()
    RaiseEvent Click
End Sub

Private Sub Redraw()
    shpBar.Width = UserControl.ScaleWidth * mValue / 100
    lblValue.Caption = mValue & "%"
End Sub

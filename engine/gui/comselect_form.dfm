// The "Select Port" dialog: asked by a port that opens with ComNumber 0.
object ComSelectForm: TComSelectForm
  Left = 200
  Top = 150
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Caption = 'Select Port'
  ClientWidth = 220
  ClientHeight = 131
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clBlack
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 18
    Top = 14
    Width = 176
    Height = 13
    Caption = 'The configured serial port is not valid.'
  end
  object Label2: TLabel
    Left = 18
    Top = 30
    Width = 133
    Height = 13
    Caption = 'Please choose another port.'
  end
  object Bevel1: TBevel
    Left = 8
    Top = 8
    Width = 201
    Height = 42
  end
  object OkBtn: TBitBtn
    Left = 8
    Top = 95
    Width = 85
    Height = 27
    Caption = 'OK'
    Default = True
    ModalResult = 1
    NumGlyphs = 2
    TabOrder = 0
  end
  object AbortBtn: TBitBtn
    Left = 124
    Top = 95
    Width = 85
    Height = 27
    Caption = 'Cancel'
    ModalResult = 3
    NumGlyphs = 2
    TabOrder = 1
  end
  object PortsComboBox: TComboBox
    Left = 8
    Top = 64
    Width = 201
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 2
  end
end

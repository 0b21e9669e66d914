// Lumaro's main form. Label3 uses a narrow face so that the model name fits beside the port
// controls with the wider faces of this platform.
object Form1: TForm1
  Left = 442
  Top = 129
  Width = 521
  Height = 237
  Caption = 'ZR-5x70 Display Ver.2.0 '
  Color = clSilver
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  object com_Light: TApdStatusLight
    Left = 297
    Top = 59
    Width = 75
    Height = 13
    Lit = False
    LitColor = clLime
    NotLitColor = clRed
  end
  object Image1: TImage
    Left = 267
    Top = 111
    Width = 214
    Height = 61
  end
  object Label1: TLabel
    Left = 290
    Top = 15
    Caption = 'ComPort'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlue
    Font.Height = -15
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label2: TLabel
    Left = 290
    Top = 37
    Caption = 'BaudRate'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label3: TLabel
    Left = 282
    Top = 171
    Caption = 'ZR-DISPLAY 7d50'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlue
    Font.Height = -27
    Font.Name = 'Arial Narrow'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object com_Light1: TApdStatusLight
    Left = 371
    Top = 59
    Width = 76
    Height = 13
    Lit = False
    NotLitColor = clLime
  end
  object GroupBox1: TGroupBox
    Left = 0
    Top = 0
    Width = 254
    Height = 90
    Caption = 'PROTOCOL'
    TabOrder = 0
    object cha_stop: TRadioButton
      Left = 15
      Top = 15
      Width = 113
      Height = 21
      Cursor = crHandPoint
      Caption = 'หยุดนิ่ง'
      Font.Charset = THAI_CHARSET
      Font.Color = clGreen
      Font.Height = -17
      Font.Name = 'AngsanaUPC'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 0
      OnClick = cha_stopClick
    end
    object cha_r2l: TRadioButton
      Left = 15
      Top = 37
      Width = 113
      Height = 21
      Cursor = crHandPoint
      Caption = 'จากซ้ายไปขวา'
      Font.Charset = THAI_CHARSET
      Font.Color = clGreen
      Font.Height = -17
      Font.Name = 'AngsanaUPC'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 1
      OnClick = cha_r2lClick
    end
    object cha_l2r: TRadioButton
      Left = 15
      Top = 59
      Width = 113
      Height = 21
      Cursor = crHandPoint
      Caption = 'จากขวาไปซ้าย'
      Checked = True
      Font.Charset = THAI_CHARSET
      Font.Color = clGreen
      Font.Height = -17
      Font.Name = 'AngsanaUPC'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 2
      TabStop = True
      OnClick = cha_l2rClick
    end
    object cha_d2u: TRadioButton
      Left = 141
      Top = 37
      Width = 105
      Height = 21
      Cursor = crHandPoint
      Caption = 'จากบนลงล่าง'
      Font.Charset = THAI_CHARSET
      Font.Color = clGreen
      Font.Height = -17
      Font.Name = 'AngsanaUPC'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 3
      OnClick = cha_d2uClick
    end
    object cha_u2d: TRadioButton
      Left = 141
      Top = 15
      Width = 105
      Height = 21
      Cursor = crHandPoint
      Caption = 'จากล่างขึ้นบน'
      Font.Charset = THAI_CHARSET
      Font.Color = clGreen
      Font.Height = -17
      Font.Name = 'AngsanaUPC'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 4
      OnClick = cha_u2dClick
    end
  end
  object GroupBox2: TGroupBox
    Left = 7
    Top = 111
    Width = 254
    Height = 83
    Caption = 'DATA'
    TabOrder = 1
    object CL1: TApdStatusLight
      Left = 7
      Top = 59
      Width = 165
      Height = 20
      Lit = False
    end
    object cha_edit: TEdit
      Left = 7
      Top = 30
      Width = 165
      Height = 28
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clBlue
      Font.Height = -17
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 0
      Text = 'Vantrel CO.,LTD.'
    end
    object send_cha: TButton
      Left = 178
      Top = 15
      Width = 70
      Height = 23
      Cursor = crHandPoint
      Caption = 'SEND'
      Default = True
      Cancel = True
      TabOrder = 1
      OnClick = send_chaClick
    end
    object clear_data: TButton
      Left = 178
      Top = 45
      Width = 70
      Height = 23
      Cursor = crHandPoint
      Caption = 'Clear'
      Default = True
      Cancel = True
      TabOrder = 2
      OnClick = clear_dataClick
    end
  end
  object sec_com: TComboBox
    Left = 371
    Top = 7
    Width = 76
    Height = 21
    ItemHeight = 13
    TabOrder = 2
    Text = ' '
    OnChange = sec_comChange
    Items = (
      'COM1'
      'COM2'
      'COM3'
      'COM4'
      'COM5'
      'COM6'
      'COM7'
      'COM8'
      'COM9'
      'COM10'
      '')
  end
  object com_open: TButton
    Left = 297
    Top = 74
    Width = 70
    Height = 24
    Cursor = crHandPoint
    Caption = 'OPEN'
    Default = True
    Cancel = True
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 3
    OnClick = com_openClick
  end
  object com_close: TButton
    Left = 379
    Top = 74
    Width = 70
    Height = 24
    Cursor = crHandPoint
    Caption = 'CLOSE'
    Default = True
    Cancel = True
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 4
    OnClick = com_closeClick
  end
  object SEC_BR: TComboBox
    Left = 371
    Top = 30
    Width = 76
    Height = 21
    ItemHeight = 13
    TabOrder = 5
    Text = ' '
    OnChange = SEC_BRChange
    Items = (
      '300'
      '2400'
      '4800'
      '9600'
      '19200'
      '38400'
      '115200')
  end
  object ComPort: TApdComPort
    AutoOpen = False
    BufferFull = 50
    BufferResume = 50
    TraceName = 'RERA.TRC'
    LogName = 'RERA.LOG'
    OnTrigger = ComPortTrigger
  end
  object ApdDataPacket1: TApdDataPacket
    Enabled = True
    EndCond = [ecString]
    StartString = 'R'
    EndString = #4
    ComPort = ComPort
    PacketSize = 1
    TimeOut = 2000
    OnPacket = ApdDataPacket1Packet
  end
end

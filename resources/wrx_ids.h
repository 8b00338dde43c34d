// Ids of the rich-text control: its commands (600-741, sent as WM_COMMAND by
// its keys, its own controls and the hosts) and the controls of its dialogs.
// Cursors and tables go by name. Plain defines, as the resource compiler
// reads this file too.
#pragma once

// Cursor motion and keys.
#define WRX_CMD_PAGEUP 600
#define WRX_CMD_PAGEDOWN 601
#define WRX_CMD_UP 602
#define WRX_CMD_DOWN 603
#define WRX_CMD_LEFT 604
#define WRX_CMD_RIGHT 605
#define WRX_CMD_DELETE 606
#define WRX_CMD_TAB 608
#define WRX_CMD_PREVTAB 609
#define WRX_CMD_HOME 610
#define WRX_CMD_END 611
#define WRX_CMD_FILEBEGIN 612
#define WRX_CMD_FILEEND 613
#define WRX_CMD_TABCHAR 614
// Lines without word wrap.
#define WRX_CMD_LINEBELOW 615
#define WRX_CMD_LINEABOVE 616
#define WRX_CMD_DELETELINE 617
#define WRX_CMD_SPLITLINE 618
#define WRX_CMD_JOINLINE 619
#define WRX_CMD_NEXTWORD 620
#define WRX_CMD_PREVWORD 621
// Blocks and the clipboard.
#define WRX_CMD_LINEBLOCK 622
#define WRX_CMD_BLOCKCOPY 623
#define WRX_CMD_BLOCKMOVE 624
#define WRX_CMD_SELECTALL 625
#define WRX_CMD_NEW 626
#define WRX_CMD_OPEN 627
#define WRX_CMD_CUT 628
#define WRX_CMD_COPY 629
#define WRX_CMD_PASTE 630
#define WRX_CMD_PASTELINK 631  // the object linking hook's: no action
#define WRX_CMD_PICTUREFILE 632
#define WRX_CMD_SEARCH 633
#define WRX_CMD_SEARCHNEXT 634
#define WRX_CMD_SEARCHPREV 635
#define WRX_CMD_REPLACE 636
#define WRX_CMD_HELPINDEX 637
#define WRX_CMD_UNDO 638
#define WRX_CMD_INSERTMODE 639
// The file and the printer.
#define WRX_CMD_SAVE 640
#define WRX_CMD_SAVEAS 641
#define WRX_CMD_CLOSE 642
#define WRX_CMD_PRINT 643
#define WRX_CMD_PAGESETUP 644
#define WRX_CMD_PRINTOPTIONS 645
#define WRX_CMD_JUMP 646
// Character styles: each toggles one style bit.
#define WRX_CMD_PLAIN 647
#define WRX_CMD_BOLD 648         // 0x02
#define WRX_CMD_UNDERLINE 649    // 0x01
#define WRX_CMD_ITALIC 650       // 0x04
#define WRX_CMD_STRIKEOUT 651    // 0x08
#define WRX_CMD_SUPERSCRIPT 652  // 0x10
#define WRX_CMD_SUBSCRIPT 653    // 0x20
#define WRX_CMD_TEXTCOLOUR 654
#define WRX_CMD_FONT 655
// Paragraphs: each of the flag commands toggles one paragraph flag.
#define WRX_CMD_NORMALPARA 656
#define WRX_CMD_CENTRE 657      // 0x0001
#define WRX_CMD_RIGHTALIGN 658  // 0x0002
#define WRX_CMD_LEFTINDENT 659
#define WRX_CMD_RIGHTINDENT 660
#define WRX_CMD_DOUBLESPACE 661  // 0x0004
#define WRX_CMD_HANGINGINDENT 662
#define WRX_CMD_JUSTIFY 663  // 0x0800
#define WRX_CMD_CLEARTAB 666
#define WRX_CMD_CLEARTABS 667
// Pages, sections and the view.
#define WRX_CMD_PAGEBREAK 670
#define WRX_CMD_REPAGINATE 671
#define WRX_CMD_SECTIONBREAK 672
#define WRX_CMD_SECTION 673
#define WRX_CMD_PAGEMODE 674
#define WRX_CMD_COLUMNBREAK 675
#define WRX_CMD_HDRFTREDIT 676
#define WRX_CMD_HDRFTRVIEW 677
#define WRX_CMD_RULER 680
#define WRX_CMD_TOOLBAR 681
#define WRX_CMD_STATUSLINE 682
#define WRX_CMD_EDITPICTURE 685
#define WRX_CMD_HIDDENVIEW 686
#define WRX_CMD_HIDDEN 687           // style 0x40
#define WRX_CMD_DOUBLEUNDERLINE 688  // style 0x100
#define WRX_CMD_PROTECTED 689        // style 0x200
#define WRX_CMD_PROTECTION 690
#define WRX_CMD_PARABOX 691
#define WRX_CMD_BREAKVIEW 692
#define WRX_CMD_OBJECTLINK 693  // the object linking hook's: no action
// Tables.
#define WRX_CMD_TABLE 694
#define WRX_CMD_INSERTROW 695
#define WRX_CMD_SPLITCELL 696
#define WRX_CMD_MERGECELLS 697
#define WRX_CMD_DELETECELLS 698
#define WRX_CMD_CELLGRID 699
#define WRX_CMD_ROWPOSITION 700
#define WRX_CMD_CELLBORDER 701
#define WRX_CMD_CELLSHADING 702
#define WRX_CMD_ROWHEIGHT 703
#define WRX_CMD_INSERTCOLUMN 704
#define WRX_CMD_TRACKPOINTER 710
#define WRX_CMD_BACKCOLOUR 711
#define WRX_CMD_CTRLUP 715
#define WRX_CMD_CTRLDOWN 716
#define WRX_CMD_PREVIEW 717
#define WRX_CMD_DRAWOBJECT 718
#define WRX_CMD_PAGENUMBER 719
#define WRX_CMD_PARASPACING 720
#define WRX_CMD_FOOTNOTE 721
#define WRX_CMD_FOOTNOTEVIEW 722
#define WRX_CMD_KEEPTOGETHER 723  // paragraph flag 0x4000
#define WRX_CMD_KEEPWITHNEXT 724  // paragraph flag 0x8000
#define WRX_CMD_FIELDTEXT 725     // style 0x2000
#define WRX_CMD_DRAWOBJECTPARAM 726
#define WRX_CMD_LINKEDOBJECT 727  // no action
#define WRX_CMD_RULERSNAP 728
#define WRX_CMD_BULLET 729
#define WRX_CMD_EDITSTYLE 730
#define WRX_CMD_CHARSTYLE 731
#define WRX_CMD_PARASTYLE 732
#define WRX_CMD_ZOOM 733
#define WRX_CMD_SETTAB 734
#define WRX_CMD_OBJECTPOS 735
#define WRX_CMD_OBJECTATTRIB 736
#define WRX_CMD_BACKGROUND 737
#define WRX_CMD_PICTUREFILENOASK 738
#define WRX_CMD_PAGEVIEW 739
#define WRX_CMD_LINEMARK 740       // types character 14
#define WRX_CMD_OBJECTLINKING 741  // the object linking hook's: no action
// The accelerator enable flags cover this range.
#define WRX_CMD_FIRST 600
#define WRX_CMD_LAST 741
#define WRX_CMD_ACCEL_LAST 799

// Controls shared by several dialogs.
#define WRX_IDC_UNITS 944  // the label that reads in centimetres in metric mode
#define WRX_IDC_LIST 781   // the tab positions or the styles
#define WRX_IDC_FACE 779   // the typeface: the font dialog and the toolbar
#define WRX_IDC_SIZE 780   // the point size: the font dialog and the toolbar
// The four sides, in this order, of a paragraph's or a cell's borders.
#define WRX_IDC_BORDER_TOP 875
#define WRX_IDC_BORDER_BOTTOM 876
#define WRX_IDC_BORDER_LEFT 877
#define WRX_IDC_BORDER_RIGHT 878
// What a table command applies to.
#define WRX_IDC_SCOPE_COLUMNS 887
#define WRX_IDC_SCOPE_ROWS 888
#define WRX_IDC_SCOPE_CELLS 889
#define WRX_IDC_SCOPE_WHOLE_TABLE 891
#define WRX_IDC_SCOPE_TABLE 942

// "ZoomParam" and "JumpParam".
#define WRX_IDC_ZOOM 917
#define WRX_IDC_JUMP_LINE 778
// "SearchParam".
#define WRX_IDC_SEARCH_TEXT 750
#define WRX_IDC_SEARCH_CASE 751
#define WRX_IDC_SEARCH_ENTIRE 752
#define WRX_IDC_SEARCH_FORWARD 753
#define WRX_IDC_SEARCH_BACKWARD 754
// "ReplaceParam".
#define WRX_IDC_REPLACE_FIND 755
#define WRX_IDC_REPLACE_WITH 756
#define WRX_IDC_REPLACE_CONFIRM 757
#define WRX_IDC_REPLACE_WHOLE 758
#define WRX_IDC_REPLACE_BLOCK 759
// "TableParam".
#define WRX_IDC_TABLE_ROWS 885
#define WRX_IDC_TABLE_COLUMNS 886
// "ParaSpaceParam".
#define WRX_IDC_SPACE_BEFORE 900
#define WRX_IDC_SPACE_AFTER 901
#define WRX_IDC_LINE_SPACING 902
#define WRX_IDC_EXACT_SPACING 943
// "FootnoteParam".
#define WRX_IDC_FOOTNOTE_MARKER 904
#define WRX_IDC_FOOTNOTE_TEXT 905
#define WRX_IDC_FOOTNOTE_RAISED 906
// "ParaBoxParam": the four sides, then these.
#define WRX_IDC_BORDER_DOUBLE 879
#define WRX_IDC_BORDER_THICK 880
#define WRX_IDC_PARA_SHADING 874
// "SetTabParam".
#define WRX_IDC_TAB_POSITION_LABEL 925
#define WRX_IDC_TAB_LEFT 918  // ... 921: left, right, centre, decimal
#define WRX_IDC_TAB_RIGHT 919
#define WRX_IDC_TAB_CENTRE 920
#define WRX_IDC_TAB_DECIMAL 921
#define WRX_IDC_LEADER_NONE 926
#define WRX_IDC_LEADER_DOTS 922
#define WRX_IDC_LEADER_HYPHENS 923
#define WRX_IDC_LEADER_UNDERLINE 924
// "SectionParam".
#define WRX_IDC_SECTION_COLUMNS 830
#define WRX_IDC_SECTION_SPACE 831
#define WRX_IDC_SECTION_NEW_PAGE 832
#define WRX_IDC_PORTRAIT 927
#define WRX_IDC_LANDSCAPE 928
// "RowHeightParam", "RowPositionParam" and "CellShadingParam".
#define WRX_IDC_ROW_HEIGHT 929
#define WRX_IDC_ROW_LEFT 892  // ... 894: left, centre, right
#define WRX_IDC_ROW_CENTRE 893
#define WRX_IDC_ROW_RIGHT 894
#define WRX_IDC_CELL_SHADING 895
// "EditPictureParam".
#define WRX_IDC_PICTURE_WIDTH 860
#define WRX_IDC_PICTURE_HEIGHT 861
#define WRX_IDC_ALIGN_BOTTOM 862  // ... 864: bottom, middle, top
#define WRX_IDC_ALIGN_MIDDLE 863
#define WRX_IDC_ALIGN_TOP 864
// "EditStyleParam".
#define WRX_IDC_CHAR_STYLES 911
#define WRX_IDC_PARA_STYLES 912
#define WRX_IDC_NEW_STYLE 913
#define WRX_IDC_STYLE_NAME 914
#define WRX_IDC_STYLE_NAME_LABEL 915
#define WRX_IDC_STYLES_LABEL 916
// "ToolBarParam": the face and size, the buttons and the page field.
#define WRX_IDC_BOLD 840
#define WRX_IDC_ITALIC 841
#define WRX_IDC_UNDERLINE 842
#define WRX_IDC_RIGHTALIGN 844
#define WRX_IDC_CENTRE 845
#define WRX_IDC_DOUBLESPACE 846
#define WRX_IDC_LEFTINDENT 847
#define WRX_IDC_RIGHTINDENT 848
#define WRX_IDC_HANGINGINDENT 849
#define WRX_IDC_INDICATOR 850  // the letter of the footnote, header or style being edited
// "RangeParam".
#define WRX_IDC_PRINT_ALL 773
#define WRX_IDC_PRINT_BLOCK 774
// "PageParam": left, right, top, bottom.
#define WRX_IDC_MARGIN_LEFT 766
#define WRX_IDC_MARGIN_RIGHT 767
#define WRX_IDC_MARGIN_TOP 768
#define WRX_IDC_MARGIN_BOTTOM 769
// "PrintPreview", the bar, and "PrintAbortParam".
#define WRX_IDC_PREVIEW_ZOOM 896
#define WRX_IDC_PREVIEW_PAGES 897
#define WRX_IDC_PREVIEW_EDIT 898
#define WRX_IDC_PREVIEW_PAGE 899
#define WRX_IDC_PREVIEW_PRINT 907
#define WRX_IDC_PRINTED_PAGES 903
// "DrawObjectParam".
#define WRX_IDC_TEXT_BOX 908
#define WRX_IDC_RECTANGLE 909
#define WRX_IDC_LINE 910
// "ObjectPosParam": where the position counts from.
#define WRX_IDC_FROM_PAGE 930
#define WRX_IDC_FROM_MARGIN 931
#define WRX_IDC_FROM_PARAGRAPH 932
// "ObjectAttribParam".
#define WRX_IDC_OUTLINE 941
#define WRX_IDC_OUTLINE_SOLID 937
#define WRX_IDC_OUTLINE_DOTTED 938
#define WRX_IDC_OUTLINE_WIDTH 935
#define WRX_IDC_OUTLINE_COLOUR 936
#define WRX_IDC_NO_FILL 939
#define WRX_IDC_FILL_COLOUR 940

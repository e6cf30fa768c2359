#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the two theme style sheets (plain ASCII, CRLF line ends) from the rule lists below."""
import os
import sys

def G(a, b):
    return ("border-top: 2px double qlineargradient(x1:0.0, y1:0.0, x2:0.0, y2:1.0, "
            "stop:0.33 %s, stop:0.67 %s)" % (a, b))

def H(a, b):
    return ("border-top: 2px double qlineargradient(x1:1.0, y1:0.0, x2:1.0, y2:1.0, "
            "stop:0.33 %s, stop:0.67 %s)" % (a, b))

def img(name):
    return 'border-image: url(:/gui/images/%s.png)' % name

# (selectors, declarations); "comment" entries are written as they stand.
GUI = [
    ("QWidget", ["color: #36434D", "font-size: 12px"]),
    ("MainWindow", ["background-color: #EEEEEE", "border-top: 3px solid #2DA3FF"]),
    ("VelmoComboBox", ["color: #575757", "font-size: 12px", "text-align: left", "padding-left: 8px",
                       "padding-right: 8px", "padding-bottom: 2px", "background-color: #E9EEF2",
                       "border: 1px solid #BFBFBF", G("#BFBFBF", "#D8DCE0"),
                       # The list opens below the box (3 pixels away, as the box places it), not
                       # over it with the current item on top as the platform style would.
                       "combobox-popup: 0"]),
    ("VelmoComboBox:hover", ["border-color: #A6A6A6", G("#A6A6A6", "#D8DCE0")]),
    ('VelmoComboBox:on, VelmoComboBox:focus, VelmoComboBox[Highlight="true"]',
     ["border-color: #0079BC", G("#0079BC", "#D8DCE0")]),
    ("VelmoComboBox:disabled", ["color: #A8ABAD", "background-color: #EBEEF0", "border-color: #D2D2D2",
                                G("#D2D2D2", "#DCDFE1")]),
    ("VelmoComboBox::drop-down", ["border: 0px"]),
    ("VelmoComboBox::down-arrow", ["border: 0px", "background-color: transparent"]),
    ("VelmoComboBox QAbstractItemView", ["color: #575757", "border: 1px solid #B2B2B2", "padding: 4px",
                                         "background: #F0F5FA"]),
    ("VelmoComboBox QAbstractItemView::item", ["font-size: 16px", "min-height: 32px", "padding-left: 8px",
                                               "border: 0px"]),
    ("VelmoComboBox QAbstractItemView::item:selected", ["color: #FFFFFF", "background-color: #0079BC"]),
    ('VelmoComboBox[Legal="false"]:!disabled', ["border-color: #FA4B4B", G("#FA4B4B", "#DADFE3")]),
    ("VelmoComboBox QScrollBar:vertical", ["background-color: #F0F5FA"]),
    ("VelmoComboBox QLabel", ["color: #F2F2F2", "font-size: 16px", "padding-left: 4px",
                              "background-color: #282B2C"]),
    ("VelmoComboBox QLabel:disabled", ["color: #666666", "background-color: #343738"]),
    (".QLineEdit, QTextEdit", ["font-size: 12px", "text-align: left", "height: 24px", "padding-left: 6px",
                               "padding-top: 1px", "padding-right: 3px", "padding-bottom: 0px",
                               "color: #575757", "background-color: #E9EEF2", "border: 1px solid #BFBFBF",
                               G("#BFBFBF", "#D8DCE0"), "lineedit-password-character: 8226"]),
    # The received-text views are plain-text edits; each gets the text edit's look right after it.
    ("QPlainTextEdit, LiveTextView", ["font-size: 12px", "text-align: left", "height: 24px", "padding-left: 6px",
                        "padding-top: 1px", "padding-right: 3px", "padding-bottom: 0px",
                        "color: #575757", "background-color: #E9EEF2", "border: 1px solid #BFBFBF",
                        G("#BFBFBF", "#D8DCE0"), "lineedit-password-character: 8226"]),
    (".QLineEdit:hover, QTextEdit:hover", ["border-color: #A6A6A6", G("#A6A6A6", "#D8DCE0")]),
    ("QPlainTextEdit:hover, LiveTextView:hover", ["border-color: #A6A6A6", G("#A6A6A6", "#D8DCE0")]),
    (".QLineEdit:focus, .QLineEdit:pressed, QTextEdit:focus, QTextEdit:pressed",
     ["border-color: #0079BC", G("#0079BC", "#D8DCE0")]),
    ("QPlainTextEdit:focus, QPlainTextEdit:pressed, LiveTextView:focus, LiveTextView:pressed", ["border-color: #0079BC", G("#0079BC", "#D8DCE0")]),
    (".QLineEdit:disabled, QTextEdit:disabled", ["color: #A8ABAD", "border-color: #D2D2D2",
                                                 "background-color: #EBEEF0", G("#D2D2D2", "#DCDFE1")]),
    ("QPlainTextEdit:disabled, LiveTextView:disabled", ["color: #A8ABAD", "border-color: #D2D2D2",
                                 "background-color: #EBEEF0", G("#D2D2D2", "#DCDFE1")]),
    # The line edit of an editable VelmoComboBox: the box draws the frame.
    ("VelmoComboBox .QLineEdit, VelmoComboBox .QLineEdit:hover, VelmoComboBox .QLineEdit:focus",
     ["border: 0px", "padding: 0px", "background-color: transparent", "color: #36434D"]),
    # The application-wide text colour would otherwise make unavailable menu entries look available.
    ("QMenu::item:disabled", ["color: #A8ABAD"]),
    ("WizardPage > QLabel#TitleLabel", ["font-size: 16px", "font-weight: bold"]),
    ('MessageLabel[Tone="good"]', ["color: #0079BC"]),
    ('MessageLabel[Tone="problem"]', ["color: #FA4B4B"]),
    ("QWidget#DarkGrey", ["background-color: #CCCCCC"]),
    (".VelmoButton", ["font-size: 12px", "text-align: center", "padding: 0px 14px 2px 14px", "color: #5D5D5D",
                      "background-color: #F5F6FA", "border: 1px solid #C6C6C6", "border-radius: 2px",
                      H("#C6C6C6", "#F8F8FB")]),
    (".VelmoButton:hover:!pressed", ["color: #0079BC", "background-color: #F5F6FA", "border-color: #0079BC",
                                     H("#0079BC", "#F8F8FB")]),
    (".VelmoButton:pressed", ["color: #FFFFFF", "background-color: #549AD8", "border-color: #3482C8",
                              H("#3482C8", "#4C8BC2")]),
    (".VelmoButton:disabled", ["color: #BBBBBB", "background-color: #F5F6FA", "border-color: #C6C6C6",
                               H("#C6C6C6", "#F8F8FB")]),
    (".VelmoButton:checked", ["color: #0079BC"]),
    (".VelmoButton:checked:pressed", ["color: #FFFFFF"]),
    # The buttons that take the focus (not the bar's) show it with the hover frame.
    (".VelmoButton:focus:!pressed", ["border-color: #0079BC", H("#0079BC", "#F8F8FB")]),
    (".VelmoBlueButton", ["font-size: 12px", "text-align: center", "padding: 0px 14px 2px 14px",
                          "color: #FFFFFF", "background-color: #4BAEFA", "border: 1px solid #2994E5",
                          "border-radius: 2px", H("#2994E5", "#66BAFB")]),
    (".VelmoBlueButton:hover:!pressed", ["color: #FFFFFF", "background-color: #4CB2FF",
                                         "border-color: #2994E5", H("#2994E5", "#5FBAFF")]),
    (".VelmoBlueButton:pressed", ["color: #FFFFFF", "background-color: #549AD8", "border-color: #3482C8",
                                  H("#3482C8", "#4C8BC2")]),
    # Disabled, a blue button turns grey: a paler blue was taken for a working button.
    (".VelmoBlueButton:disabled", ["color: #8C99A6", "background-color: #DDE3E9", "border-color: #C2CBD4",
                                   H("#C2CBD4", "#E9EDF1")]),
    ("QPushButton#AddRule", [img("icon_btn_add_normal")]),
    ("QPushButton#AddRule:hover:!pressed", [img("icon_btn_add_hover")]),
    ("QPushButton#AddRule:pressed", [img("icon_btn_add_pressed")]),
    ("QPushButton#AddRule:focus:!pressed", [img("icon_btn_add_hover")]),
    ("QPushButton#NextTrans", [img("icon_btn_next_normal")]),
    ("QPushButton#NextTrans:disabled", [img("icon_btn_next_disabled")]),
    ("QPushButton#NextTrans:hover:!pressed", [img("icon_btn_next_hover")]),
    ("QPushButton#NextTrans:pressed", [img("icon_btn_next_pressed")]),
    ("QPushButton#NextTrans:focus:!pressed", [img("icon_btn_next_hover")]),
    ("QPushButton#PrevTrans", [img("icon_btn_previous_normal")]),
    ("QPushButton#PrevTrans:disabled", [img("icon_btn_previous_disabled")]),
    ("QPushButton#PrevTrans:hover:!pressed", [img("icon_btn_previous_hover")]),
    ("QPushButton#PrevTrans:pressed", [img("icon_btn_previous_pressed")]),
    ("QPushButton#PrevTrans:focus:!pressed", [img("icon_btn_previous_hover")]),
    ("QWidget#Shadow", [img("shadow_footbar")]),
    "/* QTableView related */",
    # The selected cell's text stays dark on its light blue: the style's own highlighted text is
    # white, which cannot be read on #D5E5EE.
    ("QTableView", ["color: #595F6D", "font-size: 12px", "background: #EEEEEE", "border: 0px",
                    "selection-background-color: #D5E5EE", "selection-color: #36434D"]),
    ("FilterRuleTableView", ["qproperty-problemColor: #FA4B4B", "qproperty-problemFadeColor: #DADFE3"]),
    ("QTableView::item", ["border: 0px", "padding: 0px 5px 0px 5px"]),
    ("QTableView::item:focus", ["border: 0px", "background-color: #D5E5EE"]),
    ("QTableView::item:focus:!selected", ["border: 0px", "background-color: transparent"]),
    ("QTableView QHeaderView", ["background-color: #D9DBDB", "color: #595F6D", "border: 0px",
                                "font-size: 12px", "font-weight: bold", "font-family: verdana"]),
    ("QTableView QHeaderView::section", ["background-color: transparent", "border-width: 1px 0px 1px 0px",
                                         "border-style: solid", "border-color: #C7C7C7",
                                         "padding: 0px 8px 0px 8px"]),
    ("QTableView QHeaderView::section:horizontal:first", ["border-left-width: 0px"]),
    ("QScrollBar", ["background-color: transparent"]),
    ("QScrollBar:vertical", ["width: 10px", "border-width: 0px"]),
    ("QScrollBar::handle:vertical", ["min-height: 45px", img("scrollbar_v_normal")]),
    ("QScrollBar::handle:vertical:hover", ["min-height: 45px", img("scrollbar_v_hover")]),
    ("QScrollBar::handle:vertical:pressed", ["min-height: 45px", img("scrollbar_v_pressed")]),
    ("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", ["background-color: transparent"]),
    ("QScrollBar::add-line:vertical", ["height: 0px", "background-color: transparent",
                                       "subcontrol-position: bottom", "subcontrol-origin: margin"]),
    ("QScrollBar::sub-line:vertical", ["height: 0px", "background-color: transparent",
                                       "subcontrol-position: top", "subcontrol-origin: margin"]),
    ("VelmoInfoButton:!hover:!pressed", [img("icon_btn_info_s_normal")]),
    ("VelmoInfoButton:hover:!pressed", [img("icon_btn_info_s_hover")]),
    ("VelmoInfoButton:pressed", [img("icon_btn_info_s_select")]),
    ("VelmoInfoButton:focus:!pressed", [img("icon_btn_info_s_hover")]),
    ("VelmoHelpButton:!hover:!pressed", [img("icon_btn_help_s_normal")]),
    ("VelmoHelpButton:hover:!pressed", [img("icon_btn_help_s_hover")]),
    ("VelmoHelpButton:pressed", [img("icon_btn_help_s_select")]),
    ("VelmoHelpButton:focus:!pressed", [img("icon_btn_help_s_hover")]),
]

STYLE = [
    (".FilteredDataPanel, .RawDataPanel", ["background-color: #D9DBDB"]),
    ("DataDefinitionPage > BgWidget, ConfirmPage > BgWidget, RetrieveDataPage > BgWidget",
     ["background-color: #E3E6E8"]),
    # The congratulation page's settings summary sits on the same content background.
    ("CongratsPage > BgWidget", ["background-color: #E3E6E8"]),
]

def render(rules):
    lines = []
    for rule in rules:
        if isinstance(rule, str):
            lines.append(rule)
            continue
        selectors, declarations = rule
        lines.append(selectors)
        lines.append("{")
        lines.extend("    %s;" % d for d in declarations)
        lines.append("}")
        lines.append("")
    text = "\r\n".join(lines) + "\r\n"
    text.encode("ascii")
    return text.encode("ascii")

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src", "resources")
    for sub, rules in (("gui", GUI), ("style", STYLE)):
        path = os.path.join(root, sub, "style.qss")
        with open(path, "wb") as f:
            f.write(render(rules))

if __name__ == "__main__":
    main()

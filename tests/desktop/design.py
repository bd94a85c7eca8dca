"""The window's design as the form file draws it: the window's title, the
density it is drawn for, its client size, the heading's place and the list
captions' places, in pixels at that density. Read from the form file itself,
so that the tests look where the program draws."""

import os
import xml.etree.ElementTree as ElementTree

FORM = os.path.join(os.path.dirname(__file__), "..", "..", "src", "uKalvero.ui")


def _rect(widget):
    rect = widget.find("property[@name='geometry']/rect")
    return tuple(int(rect.find(side).text) for side in ("x", "y", "width", "height"))


def _read():
    form = ElementTree.parse(FORM).getroot().find("widget")
    widgets = {widget.get("name"): widget for widget in form.iter("widget")}
    captions = {widget.find("property[@name='text']/string").text: _rect(widget)
                for widget in widgets.values() if widget.get("class") == "TLabel"}
    return (form.find("property[@name='windowTitle']/string").text,
            int(form.find("property[@name='pixelsPerInch']/number").text),
            _rect(form)[2:], _rect(widgets["PnlUeberschrift"]), captions)


TITLE, DESIGN_DPI, CLIENT, HEADING, CAPTIONS = _read()


def _buttons():
    form = ElementTree.parse(FORM).getroot().find("widget")
    return {widget.get("name"): _rect(widget) for widget in form.iter("widget")
            if widget.get("class") == "TBitBtn"}


# The buttons by name, and the middle of a place, in whole pixels.
BUTTONS = _buttons()


def middle(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2

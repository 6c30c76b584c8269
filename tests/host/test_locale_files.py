"""The ten locale files of the skin, checked with Python's strict XML parser (the program's own reader
forgives some faults, such as a bare ampersand, that other tools would not): encoding, structure, the
thirty ids in their order, and the parts of each text that must survive translation."""
import os
import unicodedata
import unittest
import xml.etree.ElementTree as ET

LOCALE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "ui", "skin", "locale")
CODES = ["en", "zh_CN", "pt", "ru", "tr", "vi", "id", "ko", "th", "zh_TW"]

ENGLISH = [
    ("wnd_install", "Install"),
    ("wnd_custom_install", "Installation Options"),
    ("wnd_user_argeement", "User Agreement"),
    ("wnd_privacy_argeement", "Privacy Policy"),
    ("wnd_install_path", "Location"),
    ("wnd_browser", "Browse"),
    ("wnd_complete", "Start"),
    ("wnd_add_icon", "Shortcuts"),
    ("wnd_downloading_status", "Downloading Riverlet...completed."),
    ("wnd_installing_status", "Installing Riverlet..."),
    ("browser_wnd_title", "Select installation directory"),
    ("error_wnd_title", "Error"),
    ("error_invalid_path", "Invalid path or insufficient destination storage space."),
    ("error_invalid_character", "Please select a non-Chinese path"),
    ("success", "Installation successful."),
    ("error_common", "Unknown error."),
    ("error_xml_parse", "Failed to parse XML."),
    ("error_url_regex", "Invalid URL detected."),
    ("error_http_download", "HTTP download error. Please check your network connection."),
    ("error_file_readwrite", "Error handling file."),
    ("error_invalid_package", "Invalid installation pack. Please check your network security, or launch the "
                              "installation pack with Administrator privilege."),
    ("error_install_failed", "Installation failed."),
    ("error_reg_access", "Failed to access registry. Please repair your system or launch the installation pack "
                         "with Administrator privilege."),
    ("error_code", "Error code: "),
    ("sure_to_exit_install", "Do you want to stop installing Riverlet?"),
    ("wnd_exit_title", "Warning"),
    ("text_yes", "Yes"),
    ("text_no", "No"),
    ("text_ok", "OK"),
    ("text_cancel", "Cancel"),
]


def read_entries(code):
    with open(os.path.join(LOCALE_DIR, code + ".xml"), "rb") as f:
        raw = f.read()
    root = ET.fromstring(raw)  # expat: any well-formedness fault raises
    return raw, root


class LocaleFilesTest(unittest.TestCase):
    def test_no_other_files(self):
        self.assertEqual(sorted(os.listdir(LOCALE_DIR)), sorted(code + ".xml" for code in CODES))

    def test_encoding_and_structure(self):
        for code in CODES:
            with self.subTest(code=code):
                raw, root = read_entries(code)
                self.assertFalse(raw.startswith(b"\xef\xbb\xbf"), "byte-order mark")
                raw.decode("utf-8")  # strict: raises on a bad sequence
                self.assertEqual(root.tag, "Locale")
                for child in root:
                    self.assertEqual(child.tag, "Text")
                    self.assertEqual(sorted(child.attrib), ["id", "value"])
                    self.assertEqual(len(child), 0)

    def test_english_texts_exactly(self):
        _, root = read_entries("en")
        self.assertEqual([(t.get("id"), t.get("value")) for t in root], ENGLISH)

    def test_translations_keep_ids_order_and_fixed_parts(self):
        for code in CODES:
            _, root = read_entries(code)
            self.assertEqual([t.get("id") for t in root], [i for i, _ in ENGLISH], code)
            for (text_id, english), text in zip(ENGLISH, root):
                value = text.get("value")
                with self.subTest(code=code, id=text_id):
                    self.assertTrue(value.strip(), "empty text")
                    self.assertEqual(value, value.lstrip(), "leading blank")
                    self.assertTrue(unicodedata.is_normalized("NFC", value), "not in composed form")
                    self.assertFalse(any(unicodedata.category(c) == "Cc" for c in value), "control character")
                    # A blank the program appends text to (the error code's number) must stay.
                    if english.endswith(" "):
                        self.assertTrue(value.endswith(" "), "trailing blank lost")
                    if "Riverlet" in english:
                        self.assertIn("Riverlet", value, "the brand is never translated")
                    # The program appends one to four full stops to the installing text.
                    if text_id == "wnd_installing_status":
                        self.assertTrue(value.endswith("..."))


if __name__ == "__main__":
    unittest.main()

"""The parameter block on the real program: the chain walk, the keys and the summary lines in its run log."""
import re
import unittest

import configbed as cb
import winebed

FOUND = re.compile(r"^Info find the inject data: 0x[0-9A-F]{8}$")
END = "Warn check magic failed or length is zero"


class ParamBlockTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        winebed.reset_product_state()

    def walk(self, *blocks):
        return cb.block_lines(cb.config_lines(cb.run(cb.stage(*blocks))))

    def assertWalk(self, lines, expected):
        """expected: lines, with FOUND standing for a "find the inject data" line with any address."""
        self.assertEqual(len(lines), len(expected), lines)
        for line, want in zip(lines, expected):
            if want is FOUND:
                self.assertRegex(line, FOUND)
            else:
                self.assertEqual(line, want)

    def test_no_block(self):
        self.assertWalk(self.walk(), [END] + cb.summary())

    def test_shipped_layout(self):
        text = cb.obj(supplyid=1234, buildid=18446744073709551615, pkgName="com.example.game", sourceid="appid7",
                      bkgPngNumber=2, title="Example", installMarket=False)
        text = text[:-1] + ',"area":"' + "a" * (213 - len(text) - 10) + '"}'
        self.assertEqual(len(text), 213)
        shipped = cb.block(text, pad=3)
        self.assertEqual(len(shipped), 256)
        self.assertEqual(shipped[216:222], b"\xF4\x0E\xD8\x00\x00\x00")
        self.assertWalk(self.walk(shipped), [FOUND, END] + cb.summary(
            pkg="com.example.game", supply=1234, build=18446744073709551615, appid="appid7", background=2))

    def test_chained_blocks_newest_wins_key_by_key(self):
        older = cb.block(cb.obj(supplyid=1, sourceid="older", bkgPngNumber=4))
        newer = cb.block(cb.obj(supplyid=2, buildid=9), pad=5)
        self.assertWalk(self.walk(older, newer),
                        [FOUND, FOUND, END] + cb.summary(supply=2, build=9, appid="older", background=4))

    def test_damage_and_odd_values(self):
        changed_padding = bytearray(cb.block(cb.obj(supplyid=5)))
        changed_padding[len(cb.obj(supplyid=5)) + 1] = 1
        trailer = bytes(changed_padding[-40:])
        header_md5 = trailer[6:38].decode()
        data_md5 = __import__("hashlib").md5(bytes(changed_padding[:-40])).hexdigest()
        too_long = bytearray(cb.block(cb.obj(supplyid=6)))
        too_long[-38:-34] = (0x7FFFFFF0).to_bytes(4, "little")
        cases = [
            ("lower-case digest", [cb.block(cb.obj(supplyid=7), lower_digest=True)],
             [FOUND, END] + cb.summary(supply=7)),
            ("changed padding byte", [bytes(changed_padding)],
             [f"Error extern data md5 is not equal to header md5. header md5: {header_md5} data md5: {data_md5}"]
             + cb.summary()),
            ("supplyid as a string", [cb.block('{"buildid":3,"supplyid":"123","international":1,"pkgName":"p"}')],
             [FOUND, END, "Error init params from json failed. exception: [json.exception.type_error.302] "
                          "type must be number, but is string"] + cb.summary(build=3)),
            ("JSON array", [cb.block('[{"supplyid":8}]')], [FOUND, END] + cb.summary()),
            ("syntax error", [cb.block('{"supplyid":8,}')], None),
            ("length beyond the start of the file", [bytes(too_long)],
             ["Warn read extern data failed. error code: 131"] + cb.summary()),
            ("path-like pkgName", [cb.block(cb.obj(pkgName="..\\..\\Windows\\System32", supplyid=9))],
             [FOUND, END, r"Error refuse pkgName [..\..\Windows\System32]: not a plain file name. error code: 123"]
             + cb.summary(supply=9)),
        ]
        for name, blocks, expected in cases:
            with self.subTest(name):
                lines = self.walk(*blocks)
                if expected is None:  # the parser's message is its own business
                    self.assertRegex(lines[0], r"^Info parse the inject data: 0x[0-9A-F]{8} failed\. exception: "
                                               r"\[json\.exception\.parse_error\.\d+\] .+")
                    self.assertEqual(lines[1:], cb.summary())
                else:
                    self.assertWalk(lines, expected)

    def test_game_names_with_separators_and_chinese_package_names_are_kept(self):
        # A game name is shown, never a path by itself; only the package name must be a plain name.
        log = cb.config_lines(cb.run(cb.stage(cb.block(cb.obj(gameName="Tale: Realm/Two a\\b")),
                                              cb.block(cb.obj(pkgName="com.tencent.\u738b\u8005")))))
        self.assertEqual([l for l in log if l.startswith("Error")], [])


if __name__ == "__main__":
    unittest.main()

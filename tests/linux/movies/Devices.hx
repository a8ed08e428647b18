// An AVM2 test movie: a Japanese line in _sans, an Arabic one in _serif and a Japanese one in
// _typewriter (no font embedded: the player hands the engine the system's fonts for these
// names), and an empty _sans field below them. It says "ready" once its fields are up.
class Devices {
    static function line(text:String, font:String, y:Int) {
        var field = new flash.text.TextField();
        field.x = 10;
        field.y = y;
        field.width = 380;
        field.height = 40;
        field.defaultTextFormat = new flash.text.TextFormat(font, 24, 0x000000);
        field.text = text;
        flash.Lib.current.addChild(field);
    }

    static function main() {
        line("日本語の質問です", "_sans", 20);
        line("سؤال باللغة العربية", "_serif", 90);
        line("日本語の質問です", "_typewriter", 160);
        line("", "_sans", 230);
        flash.Lib.fscommand("ready", "");
    }
}

// An AVM2 test movie: a multi-line text field in a device font (no font embedded).
class Lines {
    static function main() {
        var field = new flash.text.TextField();
        field.multiline = true;
        field.wordWrap = true;
        field.x = 10;
        field.y = 10;
        field.width = 380;
        field.height = 280;
        field.defaultTextFormat = new flash.text.TextFormat("Arial", 20, 0x000000);
        field.text = "First line of the question\nSecond line of the question\nThird line";
        flash.Lib.current.addChild(field);
    }
}

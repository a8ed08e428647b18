// The sample package's movie: for now a single text field on the stage.
import flash.Lib;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;

class Main {
    static function main() {
        var title = new TextField();
        title.defaultTextFormat = new TextFormat("_sans", 28, 0xFFFFFF, true);
        title.autoSize = TextFieldAutoSize.LEFT;
        title.selectable = false;
        title.text = "Malvesta sample quiz";
        title.x = 40;
        title.y = 40;
        Lib.current.addChild(title);
    }
}

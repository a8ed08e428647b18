// An AVM2 test movie: each click on the stage hands the user a file (FileReference.save), as a
// quiz offers its notes or certificate for download.
class Download {
    static function main() {
        var stage = flash.Lib.current.stage;
        var ground = new flash.display.Sprite();
        ground.graphics.beginFill(0xFFFFFF);
        ground.graphics.drawRect(0, 0, 400, 300);
        flash.Lib.current.addChild(ground);
        var file = new flash.net.FileReference();
        ground.addEventListener(flash.events.MouseEvent.CLICK, function(_) {
            file.save("Notes of the quiz\n", "notes.txt");
        });
        flash.Lib.fscommand("ready", "");
    }
}

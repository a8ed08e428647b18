// An AVM2 test movie: its first frame sends the variable the player set before it ran back
// through a "save" command.
class Echo {
    static function main() {
        var parameters = flash.Lib.current.loaderInfo.parameters;
        flash.Lib.fscommand("save", "varw=" + Reflect.field(parameters, "varw"));
    }
}

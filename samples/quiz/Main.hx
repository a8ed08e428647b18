// The sample package's movie: a short quiz. Each answer scores, "Save result" hands the result
// text to the player through fscommand("save", ...), "Start over" asks the player to load this
// movie again (action 0) and "Quit" closes it (action 3).
import flash.Lib;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;

typedef Question = {
    var text:String;
    var answers:Array<String>;
    var correct:Int;
}

class Main {
    static var questions:Array<Question> = [
        {text: "Which planet is known as the red planet?", answers: ["Venus", "Mars", "Jupiter"], correct: 1},
        {text: "How many sides has a hexagon?", answers: ["Five", "Six", "Eight"], correct: 1},
        {text: "What is the boiling point of water at sea level?", answers: ["90 \u00b0C", "100 \u00b0C", "110 \u00b0C"], correct: 1},
    ];

    static var current = 0;
    static var score = 0;
    static var given:Array<String> = [];
    static var question:TextField;
    static var status:TextField;
    static var answerButtons:Array<Sprite> = [];

    static function main() {
        var stage = Lib.current;
        var title = label("Malvesta sample quiz", 28, true);
        title.x = 40;
        title.y = 30;
        stage.addChild(title);

        question = label("", 20, false);
        question.x = 40;
        question.y = 110;
        stage.addChild(question);

        for (i in 0...3) {
            var index = i;
            var b = button("", 320, function() answer(index));
            b.x = 40;
            b.y = 170 + i * 60;
            stage.addChild(b);
            answerButtons.push(b);
        }

        status = label("", 18, false);
        status.x = 40;
        status.y = 370;
        stage.addChild(status);

        var save = button("Save result", 200, function() Lib.fscommand("save", resultText()));
        save.x = 40;
        save.y = 500;
        stage.addChild(save);
        var again = button("Start over", 200, function() Lib.fscommand("action", "0:Quiz1/Quiz1.swf"));
        again.x = 290;
        again.y = 500;
        stage.addChild(again);
        var quit = button("Quit", 200, function() Lib.fscommand("action", "3"));
        quit.x = 540;
        quit.y = 500;
        stage.addChild(quit);

        show();
    }

    static function playerVersion():String {
        var v = Reflect.field(Lib.current.loaderInfo.parameters, "varw");
        return v == null ? "unknown" : Std.string(v);
    }

    static function resultText():String {
        var lines = ["Malvesta sample quiz", "Score: " + score + " of " + questions.length];
        for (i in 0...given.length)
            lines.push("Question " + (i + 1) + ": " + given[i]);
        lines.push("Player version: " + playerVersion());
        return lines.join("\n");
    }

    static function answer(index:Int) {
        if (current >= questions.length)
            return;
        var q = questions[current];
        var right = index == q.correct;
        if (right)
            score++;
        given.push(q.answers[index] + (right ? " (right)" : " (wrong)"));
        current++;
        show();
    }

    static function show() {
        var done = current >= questions.length;
        question.text = done ? "That was the last question." : (current + 1) + ". " + questions[current].text;
        for (i in 0...answerButtons.length) {
            answerButtons[i].visible = !done;
            if (!done)
                cast(answerButtons[i].getChildAt(0), TextField).text = questions[current].answers[i];
        }
        status.text = "Score: " + score + " of " + questions.length;
    }

    static function label(text:String, size:Int, bold:Bool):TextField {
        var field = new TextField();
        field.defaultTextFormat = new TextFormat("_sans", size, 0xFFFFFF, bold);
        field.autoSize = TextFieldAutoSize.LEFT;
        field.selectable = false;
        field.text = text;
        return field;
    }

    static function button(text:String, width:Int, onClick:Void->Void):Sprite {
        var b = new Sprite();
        b.graphics.beginFill(0xF0F0F0);
        b.graphics.drawRoundRect(0, 0, width, 44, 10, 10);
        b.graphics.endFill();
        var field = new TextField();
        field.defaultTextFormat = new TextFormat("_sans", 18, 0x202020, false);
        field.selectable = false;
        field.mouseEnabled = false;
        field.width = width - 20;
        field.height = 30;
        field.x = 10;
        field.y = 10;
        field.text = text;
        b.addChild(field);
        b.buttonMode = true;
        b.addEventListener(MouseEvent.CLICK, function(_) onClick());
        return b;
    }
}

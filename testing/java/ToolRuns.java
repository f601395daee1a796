// Runs the JDK's tools (javac, javap, ...) many times in one process: a test that starts a
// virtual machine for each run spends most of its time starting them and compiling the
// tools' own code again.
//
//   java ToolRuns.java <runs>
//     Each line of <runs> is one run: the tool's name and its arguments, separated by tabs.
//     Each run is as the tool's own command would be, with relative paths taken from the
//     current folder. For each run it prints a line "<exit code> <output bytes> <error bytes>",
//     then the tool's output and its error output, as UTF-8.
import java.io.*;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import java.util.spi.ToolProvider;

public class ToolRuns {
    public static void main(String[] args) throws IOException {
        PrintStream stdout = new PrintStream(new FileOutputStream(FileDescriptor.out), false, StandardCharsets.UTF_8);
        for (String line : Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8)) {
            if (line.isEmpty())
                continue;
            String[] words = line.split("\t", -1);
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            int code;
            Optional<ToolProvider> tool = ToolProvider.findFirst(words[0]);
            if (tool.isEmpty()) {
                err.writeBytes(("no tool " + words[0] + "\n").getBytes(StandardCharsets.UTF_8));
                code = 127;
            } else {
                try (PrintStream o = new PrintStream(out, true, StandardCharsets.UTF_8);
                     PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8)) {
                    code = tool.get().run(o, e, Arrays.copyOfRange(words, 1, words.length));
                }
            }
            stdout.print(code + " " + out.size() + " " + err.size() + "\n");
            stdout.write(out.toByteArray());
            stdout.write(err.toByteArray());
        }
        stdout.flush();
    }
}

// Compiles source files one at a time with the JDK's compiler, all in one process: a virtual
// machine per file would cost more than the compiles.
//
//   java CompileEach.java <classpath> <output folder> <list file>
//     Each line of the list file is a source file. Each compiles alone against the class path
//     (and the folder it lands in, named after its line: <output folder>/<line number>); for
//     each it prints one line, "OK", or "ERR\t<diagnostic code>\t<message>" for its first error.
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import javax.tools.*;

public class CompileEach {
    public static void main(String[] args) throws Exception {
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        List<String> sources = Files.readAllLines(Path.of(args[2]), StandardCharsets.UTF_8);
        PrintStream out = System.out;
        try (StandardJavaFileManager files = compiler.getStandardFileManager(null, null, StandardCharsets.UTF_8)) {
            for (int i = 0; i < sources.size(); ++i) {
                if (sources.get(i).isEmpty())
                    continue;
                Path output = Path.of(args[1], Integer.toString(i));
                Files.createDirectories(output);
                DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
                List<String> options = List.of("-proc:none", "-nowarn", "-Xlint:none", "-encoding", "UTF-8",
                                                "-classpath", args[0], "-d", output.toString());
                Boolean ok = compiler
                                 .getTask(null, files, diagnostics, options, null,
                                          files.getJavaFileObjects(sources.get(i)))
                                 .call();
                String first = null;
                for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics())
                    if (d.getKind() == Diagnostic.Kind.ERROR && first == null)
                        first = d.getCode() + "\t" + d.getLineNumber() + ": " +
                                d.getMessage(Locale.ROOT).replace('\n', ' ').replace('\t', ' ');
                out.println(ok && first == null ? "OK" : "ERR\t" + (first == null ? "?" : first));
            }
        }
    }
}

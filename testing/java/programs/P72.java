import java.util.ArrayList;
import java.util.List;

public class P72 {
    static abstract class Report {
        private final List<String> lines = new ArrayList<>();
        protected abstract String title();
        protected void body(List<String> out) { out.add("empty"); }
        public final String render() {
            lines.clear();
            lines.add("== " + title() + " ==");
            body(lines);
            return String.join("\n", lines);
        }
    }
    static class Sales extends Report {
        protected String title() { return "sales"; }
        @Override protected void body(List<String> out) {
            super.body(out);
            out.add("total 5");
        }
    }
    public static void main(String[] args) {
        System.out.println(new Sales().render());
        Report r = new Report() { protected String title() { return "anon"; } };
        System.out.println(r.render());
    }
}

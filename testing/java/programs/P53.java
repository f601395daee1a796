import java.io.IOException;

public class P53 {
    static class AppException extends Exception {
        final int code;
        AppException(String msg, int code) { super(msg); this.code = code; }
    }
    static void check(int v) throws AppException {
        if (v < 0) throw new AppException("negative " + v, 7);
    }
    static int tryAll(int v) {
        try {
            check(v);
            return v;
        } catch (AppException e) {
            System.out.println(e.getMessage() + " code " + e.code);
            return e.code;
        }
    }
    static void io(boolean fail) throws IOException {
        try {
            if (fail) throw new IOException("disk");
            System.out.println("io ok");
        } catch (IOException e) {
            System.out.println("rethrow " + e.getMessage());
            throw e;
        }
    }
    public static void main(String[] args) throws Exception {
        System.out.println(tryAll(5));
        System.out.println(tryAll(-5));
        io(false);
        try {
            io(true);
        } catch (IOException e) {
            System.out.println("outer " + e.getMessage());
        }
        RuntimeException wrapped = new RuntimeException("wrap", new AppException("in", 1));
        System.out.println(wrapped.getCause().getMessage());
    }
}

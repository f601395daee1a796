// The base of the dialog classes that the workbench exports from dialog templates. An
// exported class adds its controls to m_form in its constructor and places them in layout(),
// in dialog units: a horizontal unit is a quarter of the form font's average character width
// (the advance of the 52 letters, rounded), a vertical unit an eighth of its height, each
// product rounded half away from zero.

import java.awt.*;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.util.ArrayList;
import java.util.List;

abstract class FixedDialogLayout
{
    protected final Form m_form = new Form();

    // Gives the form its fixed size and every item its place, in dialog units.
    public abstract void layout();

    public Form getForm()
    {
        return m_form;
    }

    // The dialog in a window of its own, laid out and shown; closing the window disposes it.
    public Frame show()
    {
        layout();
        final Frame frame = new Frame(m_form.getTitle());
        frame.add(m_form);
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e)
            {
                frame.dispose();
            }
        });
        frame.pack();
        frame.setResizable(false);
        frame.setVisible(true);
        return frame;
    }

    // The form of an exported dialog: its items in the order they were added, each placed where
    // its bounds in dialog units say.
    public static class Form extends Panel implements LayoutManager
    {
        private static final long serialVersionUID = 1L;

        private final List<Component> m_items = new ArrayList<>();
        private final List<Rectangle> m_bounds = new ArrayList<>();
        private final List<Integer> m_actionIds = new ArrayList<>();
        private Dimension m_fixedSize = new Dimension(0, 0);
        private String m_title = "";
        private CheckboxGroup m_radioGroup;

        Form()
        {
            setLayout(this);
        }

        public void setTitle(String title)
        {
            m_title = title;
        }

        public String getTitle()
        {
            return m_title;
        }

        public void setFixedSize(Dimension dialogUnits)
        {
            m_fixedSize = new Dimension(dialogUnits);
        }

        public Dimension getFixedSize()
        {
            return new Dimension(m_fixedSize);
        }

        public int getItemCount()
        {
            return m_items.size();
        }

        public Component getItem(int index)
        {
            return m_items.get(index);
        }

        // The bounds in dialog units; none before layout() placed the item.
        public Rectangle getItemBounds(int index)
        {
            final Rectangle bounds = m_bounds.get(index);
            return bounds == null ? null : new Rectangle(bounds);
        }

        // The id a button was added with, 0 for other items.
        public int getActionId(int index)
        {
            return m_actionIds.get(index);
        }

        private Component addItem(Component component, int actionId)
        {
            if (!(component instanceof Checkbox) || ((Checkbox) component).getCheckboxGroup() == null)
                m_radioGroup = null;
            m_items.add(component);
            m_bounds.add(null);
            m_actionIds.add(actionId);
            // AWT paints the first child on top: a later item goes above the earlier ones,
            // a group box below everything it frames.
            if (component instanceof GroupBox)
                add(component);
            else
                add(component, 0);
            return component;
        }

        public Component addButton(String text, boolean isDefault, int id)
        {
            final Button button = new Button(text);
            button.setActionCommand(Integer.toString(id));
            if (isDefault)
                button.setFont(new Font(Font.DIALOG, Font.BOLD, 12));
            return addItem(button, id);
        }

        public Component addTextField(int columns)
        {
            return addItem(new TextField(columns), 0);
        }

        public Component addTextArea(int rows, int columns)
        {
            return addItem(new TextArea(rows, columns), 0);
        }

        public Component addChoice()
        {
            return addItem(new Choice(), 0);
        }

        public Component addListBox(int rows, boolean multiple)
        {
            return addItem(new java.awt.List(rows, multiple), 0);
        }

        public Component addScrollbar(boolean vertical)
        {
            return addItem(new Scrollbar(vertical ? Scrollbar.VERTICAL : Scrollbar.HORIZONTAL), 0);
        }

        // Alignment 0 left, 1 centre, 2 right, as Label's own constants.
        public Component addLabel(String text, int alignment)
        {
            final int align = alignment == 1 ? Label.CENTER : alignment == 2 ? Label.RIGHT : Label.LEFT;
            return addItem(new Label(text, align), 0);
        }

        // A group box: a frame with its text at the top.
        public Component addStatic(String text, int kind)
        {
            return addItem(new GroupBox(text), 0);
        }

        public Component addCheckbox(String text)
        {
            return addItem(new Checkbox(text), 0);
        }

        // Radio buttons added one after the other are exclusive among themselves, up to the next
        // other item or the next one that starts a group.
        public Component addRadioButton(String text)
        {
            final CheckboxGroup group = m_radioGroup != null ? m_radioGroup : new CheckboxGroup();
            final Checkbox radio = new Checkbox(text, false, group);
            addItem(radio, 0);
            m_radioGroup = group;
            return radio;
        }

        public void setComponentProps(Component component, boolean tabStop, boolean group, boolean border)
        {
            component.setFocusable(tabStop || !(component instanceof Label || component instanceof GroupBox));
            if (group && component instanceof Checkbox && ((Checkbox) component).getCheckboxGroup() != null
                && m_items.size() > 1) {
                final CheckboxGroup own = new CheckboxGroup();
                ((Checkbox) component).setCheckboxGroup(own);
                m_radioGroup = own;
            }
        }

        public void setItemBounds(int index, Rectangle dialogUnits)
        {
            m_bounds.set(index, new Rectangle(dialogUnits));
        }

        // The font's base units in pixels: average character width and height.
        public Dimension getBaseUnits()
        {
            final FontMetrics metrics = getFontMetrics(getFont() != null ? getFont() : new Font(Font.DIALOG, Font.PLAIN, 12));
            final int letters = metrics.stringWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            return new Dimension((letters + 26) / 52, metrics.getAscent() + metrics.getDescent());
        }

        static int mulDivRound(int value, int numerator, int denominator)
        {
            if (denominator == 0)
                return 0;
            final long product = (long) value * numerator;
            final long magnitude = (Math.abs(product) + Math.abs(denominator) / 2) / Math.abs(denominator);
            return (int) ((product < 0) != (denominator < 0) ? -magnitude : magnitude);
        }

        public Rectangle toPixels(Rectangle dialogUnits)
        {
            final Dimension base = getBaseUnits();
            return new Rectangle(mulDivRound(dialogUnits.x, base.width, 4), mulDivRound(dialogUnits.y, base.height, 8),
                                 mulDivRound(dialogUnits.width, base.width, 4),
                                 mulDivRound(dialogUnits.height, base.height, 8));
        }

        @Override
        public void addLayoutComponent(String name, Component component)
        {
        }

        @Override
        public void removeLayoutComponent(Component component)
        {
        }

        @Override
        public Dimension preferredLayoutSize(Container parent)
        {
            final Rectangle size = toPixels(new Rectangle(0, 0, m_fixedSize.width, m_fixedSize.height));
            return new Dimension(size.width, size.height);
        }

        @Override
        public Dimension minimumLayoutSize(Container parent)
        {
            return preferredLayoutSize(parent);
        }

        @Override
        public void layoutContainer(Container parent)
        {
            for (int i = 0; i < m_items.size(); ++i) {
                final Rectangle bounds = m_bounds.get(i);
                if (bounds == null)
                    continue;
                final Component item = m_items.get(i);
                final Rectangle pixels = toPixels(bounds);
                // A combo box's height includes its drop-down list, which a Choice opens itself.
                if (item instanceof Choice)
                    pixels.height = Math.min(pixels.height, item.getPreferredSize().height);
                item.setBounds(pixels);
            }
        }

        // A frame with a text at its top, which AWT lacks.
        static class GroupBox extends Canvas
        {
            private static final long serialVersionUID = 1L;
            private final String m_text;

            GroupBox(String text)
            {
                m_text = text;
            }

            public String getText()
            {
                return m_text;
            }

            @Override
            public void paint(Graphics g)
            {
                final FontMetrics metrics = g.getFontMetrics();
                final int top = metrics.getAscent() / 2;
                g.setColor(Color.GRAY);
                g.drawRect(0, top, getWidth() - 1, getHeight() - top - 1);
                if (!m_text.isEmpty()) {
                    final int width = metrics.stringWidth(m_text) + 4;
                    g.setColor(getParent() != null ? getParent().getBackground() : Color.LIGHT_GRAY);
                    g.fillRect(6, 0, width, metrics.getHeight());
                    g.setColor(Color.BLACK);
                    g.drawString(m_text, 8, metrics.getAscent());
                }
            }
        }
    }
}
